#pragma once

#include "settings/SettingsSection.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class AccountStore;
class AddAccountSheet;
class ConnectSheet;
class DraftDispatcher;
class EngineManager;
class JexAI;
class LocalDB;
class Keychain;
class PairingSheet;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SessionStore;
class SettingsController;
class SyncClient;
class WebSync;

// The web stores the account, workspace and sync cards show; any may be missing.
struct SettingsWebStores
{
    SessionStore* session = nullptr;
    WebSync* webSync = nullptr;
    SyncClient* sync = nullptr;
};

// The Settings screen: the sidebar of sections, a divider, and the scrolling column with the section's header and
// cards; it presents the add, connect and pairing sheets while the controller says so. A section's cards are built
// when it is chosen and then follow the controller and the stores in place, once per burst of their changes.
class SettingsView final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsView(SettingsController* controller, QWidget* parent = nullptr);
    // The screen with a controller of its own.
    static SettingsView* create(LocalDB& db, AccountStore& store, EngineManager& engine, DraftDispatcher& dispatcher,
                                Keychain& keychain, const JexAI& ai, const SettingsWebStores& web = {},
                                QWidget* parent = nullptr);

    SettingsController* controller() const { return m_controller; }
    // The header and cards of the section shown.
    QWidget* sectionContent() const { return m_content; }
    AddAccountSheet* addSheet() const;
    ConnectSheet* connectSheet() const;
    PairingSheet* pairingSheet() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildSidebar();
    void refresh();
    QWidget* buildSection();
    void placeChannelsOverview();
    void syncSheets();
    // What the rows show of an account's engine; engines also report every log line, which shows nowhere here.
    QString shownRuntime(const QUuid& accountId) const;

    SettingsController* m_controller;
    QWidget* m_sidebar = nullptr;
    QList<QWidget*> m_sidebarRows;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    // The section the content was built for: another one opens at its top.
    std::optional<SettingsSection> m_builtSection;
    QTimer* m_refresh;
    QTimer* m_sheetSync;
    QPointer<AddAccountSheet> m_addSheet;
    QPointer<ConnectSheet> m_connectSheet;
    QPointer<PairingSheet> m_pairingSheet;
    // What the last build showed of each account's engine.
    QHash<QUuid, QString> m_shownRuntime;
};
