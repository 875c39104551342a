#pragma once

#include "platform/SecretStore.h"

#include <QList>
#include <QMap>
#include <QPair>

#include <functional>

// An in-memory secret store that records what it was asked and can be told to fail.
class FakeSecretStore final : public SecretStore
{
public:
    enum class Operation { Lookup, Store, Remove };

    struct Call
    {
        Operation operation;
        QString service;
        QString account;
        bool operator==(const Call&) const = default;
    };

    struct Item
    {
        QString label;
        QString secret;
    };

    std::optional<QString> lookup(const QString& service, const QString& account) override;
    bool store(const QString& service, const QString& account, const QString& label, const QString& secret) override;
    bool remove(const QString& service, const QString& account) override;
    // Answer at once, or from the event loop after setAnswerLater(true), as a keyring that waits would.
    void lookupAsync(const QString& service, const QString& account, QObject* context, Found found) override;
    void storeAsync(const QString& service, const QString& account, const QString& label, const QString& secret,
                    QObject* context, Done done) override;
    void removeAsync(const QString& service, const QString& account, QObject* context, Done done) override;

    void setAnswerLater(bool later) { m_answerLater = later; }
    // A keyring that keeps silent: answers are kept until releaseAnswers() gives them, in the order of the calls.
    void holdAnswers() { m_holding = true; }
    void releaseAnswers();
    qsizetype heldAnswers() const { return m_held.size(); }

    // While failing, lookups find nothing, stores and removals return false, and the items stay as they are.
    void setFailing(bool failing) { m_failing = failing; }
    // Puts an item in place without recording a call.
    void seed(const QString& service, const QString& account, const QString& secret);

    std::optional<Item> item(const QString& service, const QString& account) const;
    qsizetype itemCount() const { return m_items.size(); }
    const QList<Call>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    void answer(QObject* context, Done done, bool result);
    // False when the answer was held.
    bool hold(QObject* context, std::function<void()> give);

    QMap<QPair<QString, QString>, Item> m_items;
    QList<Call> m_calls;
    bool m_failing = false;
    bool m_answerLater = false;
    bool m_holding = false;
    QList<std::function<void()>> m_held;
};
