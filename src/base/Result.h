#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <variant>

// Why an operation failed, in words a user can read: what failed, then why ("Saving the note failed: database is
// locked"). Any Result converts from it.
struct Failure
{
    QString message;
};

// One warning line "<where>: <message>", for a caller whose only way to report a failure is the log.
void logFailure(const char* where, const QString& message);

// The value of an operation that can fail, or the message of its failure. Our own because C++20 on g++ 12 has no
// std::expected. There is deliberately no conversion to bool: a Result<bool> would read as its value.
template<class T> class [[nodiscard]] Result final
{
public:
    Result(const T& value)
        : m_state(value)
    {
    }
    Result(T&& value)
        : m_state(std::move(value))
    {
    }
    Result(Failure failure)
        : m_state(std::move(failure))
    {
    }

    bool ok() const { return std::holds_alternative<T>(m_state); }
    // Only when ok().
    const T& value() const
    {
        Q_ASSERT(ok());
        return std::get<T>(m_state);
    }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    // The value, or `fallback` after a failure.
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }
    // The message; empty when ok().
    QString error() const { return ok() ? QString() : std::get<Failure>(m_state).message; }
    // True when it succeeded with exactly that value: `moved == false` is a move refused, not a failure.
    bool operator==(const T& other) const { return ok() && value() == other; }
    // ok(), after logging a failure under `where` ("EngineManager.ingest").
    bool logIfFailed(const char* where) const
    {
        if (!ok())
            logFailure(where, error());
        return ok();
    }

private:
    std::variant<T, Failure> m_state;
};

// Success without a value (`return {};`), or the message of the failure.
template<> class [[nodiscard]] Result<void> final
{
public:
    Result() = default;
    Result(Failure failure)
        : m_failure(std::move(failure))
    {
    }

    bool ok() const { return !m_failure.has_value(); }
    QString error() const { return m_failure ? m_failure->message : QString(); }
    bool logIfFailed(const char* where) const
    {
        if (m_failure)
            logFailure(where, m_failure->message);
        return ok();
    }

private:
    std::optional<Failure> m_failure;
};
