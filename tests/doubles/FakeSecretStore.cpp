#include "doubles/FakeSecretStore.h"

#include <QPointer>
#include <QTimer>

std::optional<QString> FakeSecretStore::lookup(const QString& service, const QString& account)
{
    m_calls.append({ Operation::Lookup, service, account });
    if (m_failing)
        return std::nullopt;
    const auto found = m_items.constFind({ service, account });
    if (found == m_items.cend())
        return std::nullopt;
    return found->secret;
}

bool FakeSecretStore::store(const QString& service, const QString& account, const QString& label, const QString& secret)
{
    m_calls.append({ Operation::Store, service, account });
    if (m_failing)
        return false;
    m_items.insert({ service, account }, { label, secret });
    return true;
}

bool FakeSecretStore::remove(const QString& service, const QString& account)
{
    m_calls.append({ Operation::Remove, service, account });
    if (m_failing)
        return false;
    m_items.remove({ service, account });
    return true;
}

void FakeSecretStore::seed(const QString& service, const QString& account, const QString& secret)
{
    m_items.insert({ service, account }, { QStringLiteral("seeded"), secret });
}

std::optional<FakeSecretStore::Item> FakeSecretStore::item(const QString& service, const QString& account) const
{
    const auto found = m_items.constFind({ service, account });
    if (found == m_items.cend())
        return std::nullopt;
    return *found;
}

void FakeSecretStore::lookupAsync(const QString& service, const QString& account, QObject* context, Found found)
{
    std::optional<QString> value = lookup(service, account);
    if (hold(context, [value, found] { found(value); }))
        return;
    if (!m_answerLater) {
        found(std::move(value));
        return;
    }
    QTimer::singleShot(0, context, [value, found = std::move(found)] { found(value); });
}

void FakeSecretStore::storeAsync(const QString& service, const QString& account, const QString& label,
                                 const QString& secret, QObject* context, Done done)
{
    answer(context, std::move(done), store(service, account, label, secret));
}

void FakeSecretStore::removeAsync(const QString& service, const QString& account, QObject* context, Done done)
{
    answer(context, std::move(done), remove(service, account));
}

void FakeSecretStore::answer(QObject* context, Done done, bool result)
{
    if (!done)
        return;
    if (hold(context, [result, done] { done(result); }))
        return;
    if (!m_answerLater) {
        done(result);
        return;
    }
    QTimer::singleShot(0, context, [result, done = std::move(done)] { done(result); });
}

bool FakeSecretStore::hold(QObject* context, std::function<void()> give)
{
    if (!m_holding)
        return false;
    m_held.append([context = QPointer<QObject>(context), give = std::move(give)] {
        if (context)
            give();
    });
    return true;
}

void FakeSecretStore::releaseAnswers()
{
    m_holding = false;
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const std::function<void()>& give : held)
        give();
}
