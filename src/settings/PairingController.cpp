#include "settings/PairingController.h"

#include "engines/EngineManager.h"

PairingController::PairingController(const Account& account, EngineManager& engine, QObject* parent)
    : QObject(parent)
    , m_account(account)
    , m_engine(engine)
    , m_state(engine.runtime(account.id))
{
    connect(&m_engine, &EngineManager::runtimeChanged, this, [this](const QUuid& id) {
        if (id == m_account.id)
            reload();
    });
}

QString PairingController::heading() const
{
    return QStringLiteral("Link ") + m_account.name;
}

PairingController::View PairingController::viewFor(const RuntimeState& state)
{
    if (state.status == WAStatus::Connected)
        return View::Connected;
    if (state.qr)
        return View::Qr;
    // An engine that could not start would otherwise leave "Starting…" up for good.
    if (state.status == WAStatus::Error)
        return View::Failed;
    return View::Starting;
}

void PairingController::done()
{
    emit dismissRequested();
}

void PairingController::reload()
{
    const RuntimeState state = m_engine.runtime(m_account.id);
    if (state == m_state)
        return;
    m_state = state;
    emit changed();
}
