#pragma once

#include "db/InboxRows.h"
#include "inbox/InboxController.h"

#include <QList>
#include <QString>
#include <QWidget>

class AccountStore;
class AvatarCache;
class ContactListModel;
class ContactRowDelegate;
class InboxViewButton;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class QVBoxLayout;
class WebChannelStalenessBanner;

// The left pane of the inbox: a staleness banner per web channel that stopped syncing, the search field, and the
// contact list in date sections (or the search's people and message hits), or, when nothing is listed, the empty
// state with its way to clear the filter. The list draws the controller's loaded rows; a click selects, the row's
// hover buttons and context menu archive, mute and mark read through the controller. The list's selection follows the
// controller's, and its selection and scroll position survive reloads.
class ContactListPane final : public QWidget
{
    Q_OBJECT

public:
    // The controller and the store outlive the pane.
    // Contacts' pictures come from `avatars`; without it their tiles are drawn.
    ContactListPane(InboxController* controller, AccountStore* store, AvatarCache* avatars = nullptr,
                    QWidget* parent = nullptr);

    ContactListModel* model() const { return m_model; }
    QListView* listView() const { return m_list; }
    ContactRowDelegate* rowDelegate() const { return m_rowDelegate; }
    QLineEdit* searchField() const { return m_search; }
    // The banners shown, in the controller's order.
    QList<WebChannelStalenessBanner*> banners() const { return m_banners; }
    // Whether the empty state stands in place of the list.
    bool showsEmptyState() const;
    QLabel* emptyTitleLabel() const { return m_emptyTitle; }
    QLabel* emptyDetailLabel() const { return m_emptyDetail; }
    InboxViewButton* clearFilterButton() const { return m_clearFilter; }
    // The title of the section header pinned over the list's top, or empty while none is.
    QString pinnedHeader() const;

    // The context menu of a contact row (Archive or Unarchive, then Mute or Unmute), built for the current filter.
    // The caller shows it; it deletes itself when closed.
    QMenu* contextMenuFor(const ContactRow& contact);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshBanners();
    // Each banner shows its channel's last retry: busy, then what came of it.
    void showWebRetries();
    // Selects the controller's contact in the list; `reveal` also scrolls it into view.
    void syncSelection(bool reveal);
    void userSelected();
    void rememberScrollAnchor();
    void restoreScrollAnchor();
    void placePinnedHeader();
    void showContextMenu(const QPoint& pos);
    std::optional<ContactRow> contactById(const QString& contactId) const;

    InboxController* m_controller;
    AccountStore* m_store;
    ContactListModel* m_model;
    QVBoxLayout* m_bannerLayout;
    QList<WebChannelStalenessBanner*> m_banners;
    QList<InboxController::WebStaleness> m_shownStaleness;
    QLineEdit* m_search;
    QStackedWidget* m_stack;
    QListView* m_list;
    ContactRowDelegate* m_rowDelegate;
    QWidget* m_pinned;
    QWidget* m_empty;
    QLabel* m_emptyTitle;
    QLabel* m_emptyNotice;
    QLabel* m_emptyDetail;
    InboxViewButton* m_clearFilter;
    // Set while the list's selection is being made to follow the controller or the rows are being updated: its
    // changes then are not the user's.
    bool m_syncingSelection = false;
    // The rows in view before an update, each with how far below the top it started; none: stay at the top.
    QList<std::pair<QString, int>> m_anchors;
    // The search the list showed when its place was last taken.
    QString m_anchoredSearch;
};
