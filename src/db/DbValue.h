#pragma once

#include <QString>

#include <concepts>
#include <optional>
#include <variant>

// One value bound to a statement parameter: text, a 64-bit integer, a double or NULL. The kinds are closed: a flag
// is passed as the integer 0 or 1, and a bool (or any other type) does not compile rather than binding NULL.
class DbValue final
{
public:
    DbValue()
        : m_value(std::monostate {})
    {
    }
    DbValue(std::nullopt_t)
        : m_value(std::monostate {})
    {
    }
    DbValue(const QString& text)
        : m_value(text)
    {
    }
    DbValue(const char16_t* text)
        : m_value(QString::fromUtf16(text))
    {
    }
    template<std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) DbValue(T number)
        : m_value(static_cast<qint64>(number))
    {
    }
    DbValue(double number)
        : m_value(number)
    {
    }
    // An absent optional binds NULL, a present one binds the value it holds.
    template<class T>
    DbValue(const std::optional<T>& value)
        : DbValue(value ? DbValue(*value) : DbValue())
    {
    }

    DbValue(bool) = delete;
    DbValue(const char*) = delete;
    DbValue(std::nullptr_t) = delete;

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    const QString* text() const { return std::get_if<QString>(&m_value); }
    const qint64* integer() const { return std::get_if<qint64>(&m_value); }
    const double* real() const { return std::get_if<double>(&m_value); }

    bool operator==(const DbValue&) const = default;

private:
    std::variant<std::monostate, QString, qint64, double> m_value;
};
