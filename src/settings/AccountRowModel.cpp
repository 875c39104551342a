#include "settings/AccountRowModel.h"

#include "base/Channel.h"

namespace {
bool isPaused(const Account& account)
{
    return account.paused.value_or(false);
}
} // namespace

StatusTone AccountRowModel::tone(WAStatus status)
{
    switch (status) {
    case WAStatus::Stopped:
        return StatusTone::Gray;
    case WAStatus::Starting:
    case WAStatus::Connecting:
        return StatusTone::Orange;
    case WAStatus::NeedsQR:
        return StatusTone::Blue;
    case WAStatus::Connected:
        return StatusTone::Green;
    case WAStatus::LoggedOut:
    case WAStatus::Error:
        return StatusTone::Red;
    }
    return StatusTone::Gray;
}

QString AccountRowModel::overviewStatusText(WAStatus status)
{
    return waStatusText(status);
}

QString AccountRowModel::statusText(AccountRowKind kind, const Account& account, const RuntimeState& runtime)
{
    const WAStatus status = runtime.status;
    // An engine in error says why (a runtime that could not start, a crash loop): the word alone leaves the user
    // guessing. A paused account says so first.
    if (status == WAStatus::Error && !runtime.lastLog.isEmpty()
        && !(kind == AccountRowKind::WhatsApp && isPaused(account)))
        return runtime.lastLog;
    switch (kind) {
    case AccountRowKind::WhatsApp:
        if (isPaused(account))
            return QStringLiteral("Paused · engine stopped (frees RAM)");
        return overviewStatusText(status);
    case AccountRowKind::BrowserSession:
        switch (status) {
        case WAStatus::Starting:
        case WAStatus::Connecting:
            return QStringLiteral("Opening Chrome…");
        case WAStatus::NeedsQR:
            return QStringLiteral("Connecting…");
        case WAStatus::Connected:
            return runtime.userName ? QStringLiteral("Connected · ") + *runtime.userName : QStringLiteral("Connected");
        case WAStatus::LoggedOut:
            return QStringLiteral("Log in to ") + channelName(channelOf(account))
                + QStringLiteral(" in the Chrome window");
        case WAStatus::Error:
            return QStringLiteral("Error — see logs");
        default:
            return overviewStatusText(status);
        }
    case AccountRowKind::Token:
        if (status == WAStatus::Connected)
            return runtime.userName.value_or(QStringLiteral("Connected"));
        if (status == WAStatus::LoggedOut)
            return QStringLiteral("Invalid token");
        return overviewStatusText(status);
    case AccountRowKind::Email:
        if (status == WAStatus::LoggedOut)
            return QStringLiteral("Sign-in failed — check the app password");
        return overviewStatusText(status);
    }
    return QString();
}

QString AccountRowModel::firstLine(AccountRowKind kind, const Account& account)
{
    if (kind == AccountRowKind::Email && account.email)
        return *account.email;
    return account.name;
}

RowAccessory AccountRowModel::accessory(AccountRowKind kind, const Account& account, const RuntimeState& runtime)
{
    if (kind != AccountRowKind::WhatsApp)
        return RowAccessory::None;
    if (isPaused(account))
        return RowAccessory::PausedSymbol;
    return runtime.status == WAStatus::NeedsQR ? RowAccessory::ScanQrButton : RowAccessory::None;
}

QList<AccountMenuItem> AccountRowModel::menu(AccountRowKind kind, const Account& account, bool running)
{
    QList<AccountMenuItem> items;
    switch (kind) {
    case AccountRowKind::WhatsApp:
        if (isPaused(account)) {
            items << AccountMenuItem { AccountAction::Resume, QStringLiteral("Resume") };
        } else {
            items << (running ? AccountMenuItem { AccountAction::Stop, QStringLiteral("Stop") }
                              : AccountMenuItem { AccountAction::Start, QStringLiteral("Start") });
            items << AccountMenuItem { AccountAction::Pause, QStringLiteral("Pause (free RAM)") };
        }
        items << AccountMenuItem { AccountAction::RePair, QStringLiteral("Re-pair (reset QR)") };
        break;
    case AccountRowKind::BrowserSession:
        if (running) {
            items << AccountMenuItem { AccountAction::SyncNow, QStringLiteral("Sync now") }
                  << AccountMenuItem { AccountAction::Stop, QStringLiteral("Stop") };
        } else {
            items << AccountMenuItem { AccountAction::ConnectLogIn, QStringLiteral("Connect / Log in") };
        }
        items << AccountMenuItem { AccountAction::ReLogin, QStringLiteral("Re-login (reset session)") };
        break;
    case AccountRowKind::Token:
    case AccountRowKind::Email:
        items << (running ? AccountMenuItem { AccountAction::Stop, QStringLiteral("Stop") }
                          : AccountMenuItem { AccountAction::Connect, QStringLiteral("Connect") });
        break;
    }
    items << AccountMenuItem { AccountAction::Remove, QStringLiteral("Remove"), true };
    return items;
}
