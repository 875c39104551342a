#include "settings/AddAccountController.h"

#include "base/Channel.h"
#include "db/WAName.h"
#include "engines/AccountStore.h"

AddAccountController::AddAccountController(AccountStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
}

void AddAccountController::setName(const QString& name)
{
    if (name == m_name)
        return;
    const bool couldAdd = canAdd();
    m_name = name;
    emit nameChanged();
    if (canAdd() != couldAdd)
        emit canAddChanged();
}

bool AddAccountController::canAdd() const
{
    return !WAName::trimBlanks(m_name).isEmpty();
}

std::optional<Account> AddAccountController::add()
{
    if (!canAdd())
        return std::nullopt;
    // The name goes to the store as typed; the store derives the slug and keeps it unique.
    const Account account = m_store.add(m_name, Channel::WhatsApp);
    setName(QString());
    emit accountAdded(account);
    emit dismissRequested();
    return account;
}

void AddAccountController::cancel()
{
    emit dismissRequested();
}
