#pragma once

#include "engines/Account.h"
#include "engines/RuntimeState.h"

#include <QObject>
#include <QString>

class EngineManager;

// The pairing sheet's state: the account being linked (a copy taken when the sheet opens) and which view its
// engine's runtime state calls for. It only watches the engine; it never starts, stops or resets it. GUI thread.
class PairingController final : public QObject
{
    Q_OBJECT

public:
    enum class View { Connected, Qr, Starting, Failed };

    PairingController(const Account& account, EngineManager& engine, QObject* parent = nullptr);

    const Account& account() const { return m_account; }
    QString heading() const;
    View view() const { return viewFor(m_state); }
    // The code to draw while the view is Qr.
    QString qrText() const { return m_state.qr.value_or(QString()); }
    // Why the engine is in error, while the view is Failed.
    QString failureText() const { return m_state.lastLog; }

    // Connected wins over a code still held; any code (also an empty one) shows; an engine in error says why; else
    // the spinner.
    static View viewFor(const RuntimeState& state);

public slots:
    // "Done" and Return.
    void done();

signals:
    void changed();
    void dismissRequested();

private:
    void reload();

    Account m_account;
    EngineManager& m_engine;
    RuntimeState m_state;
};
