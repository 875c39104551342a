#include "inbox/ContactListPane.h"

#include "engines/AccountStore.h"
#include "inbox/ContactListModel.h"
#include "inbox/ContactRowDelegate.h"
#include "inbox/InboxViewButton.h"
#include "inbox/WebChannelStalenessBanner.h"
#include "ui/AppFont.h"
#include "ui/FocusOutline.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
constexpr int listPadding = 4;
constexpr qreal noticeFillOpacity = 0.08;

using Kind = ContactListModel::ItemKind;

QFont headerFont()
{
    return AppFont::ui(9.5, QFont::Bold);
}

int headerHeight()
{
    return QFontMetrics(headerFont()).height() + 10;
}

QFont noticeFont()
{
    return AppFont::ui(11.5, QFont::Medium);
}

int noticeHeight()
{
    return QFontMetrics(noticeFont()).height() + 16;
}

void paintHeader(QPainter& painter, const QRect& rect, const QString& title, Appearance appearance)
{
    painter.fillRect(rect, QorvTheme::panel().resolve(appearance));
    painter.setFont(headerFont());
    painter.setPen(QorvTheme::muted().resolve(appearance));
    painter.drawText(rect.adjusted(15, 0, -15, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}

void paintNotice(QPainter& painter, const QRect& rect, const QString& text, Appearance appearance)
{
    const QColor primary = QorvTheme::primary().resolve(appearance);
    QColor fill = primary;
    fill.setAlphaF(noticeFillOpacity);
    painter.fillRect(rect, fill);
    const QRect content = rect.adjusted(12, 8, -12, -8);
    const qreal symbolSize = 11.5;
    Icon::paint(painter, QRectF(content.left(), content.center().y() - symbolSize / 2 + 0.5, symbolSize, symbolSize),
                QStringLiteral("arrow.triangle.2.circlepath"), primary, symbolSize);
    painter.setFont(noticeFont());
    painter.setPen(primary);
    const QRect textRect = content.adjusted(int(symbolSize) + 7, 0, 0, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(noticeFont()).elidedText(text, Qt::ElideRight, textRect.width()));
}

// Paints the section headers and the notice row itself and hands contact and hit rows to the row delegate.
class ListDelegate final : public QStyledItemDelegate
{
public:
    ListDelegate(ContactRowDelegate* rows, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_rows(rows)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Appearance appearance = QorvTheme::appearanceOf(option.widget);
        switch (kind(index)) {
        case Kind::header:
            paintHeader(*painter, option.rect, index.data().toString(), appearance);
            return;
        case Kind::notice:
            paintNotice(*painter, option.rect, index.data().toString(), appearance);
            return;
        case Kind::contact:
        case Kind::hit:
            m_rows->paint(painter, option, index);
            return;
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        switch (kind(index)) {
        case Kind::header:
            return QSize(option.rect.width(), headerHeight());
        case Kind::notice:
            return QSize(option.rect.width(), noticeHeight());
        case Kind::contact:
        case Kind::hit:
            break;
        }
        return m_rows->sizeHint(option, index);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (isRow(index))
            return m_rows->helpEvent(event, view, option, index);
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        return isRow(index) && m_rows->editorEvent(event, model, option, index);
    }

private:
    static Kind kind(const QModelIndex& index) { return Kind(index.data(ContactListModel::KindRole).toInt()); }
    static bool isRow(const QModelIndex& index)
    {
        const Kind k = kind(index);
        return k == Kind::contact || k == Kind::hit;
    }

    ContactRowDelegate* m_rows;
};

// The list with its padding above and below the rows.
class ListView final : public QListView
{
public:
    explicit ListView(QWidget* parent)
        : QListView(parent)
    {
        setViewportMargins(0, listPadding, 0, listPadding);
    }
};

// A section header drawn over the top of the list while its section scrolls under it.
class PinnedHeader final : public QWidget
{
public:
    explicit PinnedHeader(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    QString title;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintHeader(painter, rect(), title, QorvTheme::appearanceOf(this));
    }
};

QLabel* centredLabel(QLabel* label)
{
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
} // namespace

ContactListPane::ContactListPane(InboxController* controller, AccountStore* store, AvatarCache* avatars,
                                 QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_store(store)
    , m_model(new ContactListModel(controller, this))
    , m_bannerLayout(new QVBoxLayout)
    , m_search(new QLineEdit(this))
    , m_stack(new QStackedWidget(this))
    , m_list(new ListView(m_stack))
    , m_rowDelegate(new ContactRowDelegate(m_list, avatars))
    , m_pinned(new PinnedHeader(m_list->viewport()))
    , m_empty(new QWidget(m_stack))
    , m_emptyTitle(centredLabel(new TextLabel(QString(), AppFont::ui(13), TextLabel::Tone::Muted, m_empty)))
    , m_emptyNotice(centredLabel(new TextLabel(QString(), AppFont::ui(10), TextLabel::Tone::Primary, m_empty)))
    , m_emptyDetail(centredLabel(new TextLabel(QString(), AppFont::ui(10), TextLabel::Tone::Muted, m_empty)))
    , m_clearFilter(new InboxViewButton(QStringLiteral("Clear filter"), m_empty))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bannerLayout->setContentsMargins(0, 0, 0, 0);
    m_bannerLayout->setSpacing(0);
    layout->addLayout(m_bannerLayout);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 8, 10, 4);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    // Drawn again in the appearance switched to: light's grey read at 2.8:1 on the dark field.
    QAction* magnifier = m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    ThemeTint::follow(m_search, QStringLiteral("searchIcon"), [magnifier](Appearance appearance) {
        magnifier->setIcon(Icon::icon(QStringLiteral("magnifyingglass"), QorvTheme::muted().resolve(appearance), 12));
    });
    m_search->setFont(AppFont::ui(12));
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);

    m_list->setObjectName(QStringLiteral("contactList"));
    // A stop of its own: the arrows move through the conversations.
    FocusOutline::install(m_list, QStringLiteral("Conversations"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list scrolls to the selection only when the selection changes (syncSelection), not when a reset restores it.
    m_list->setAutoScroll(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ListDelegate(m_rowDelegate, m_list));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->installEventFilter(this);

    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(8);
    empty->addStretch(1);
    auto* tray = new SymbolLabel(QStringLiteral("tray"), QorvTheme::muted(), 26, m_empty);
    empty->addWidget(tray, 0, Qt::AlignHCenter);
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    empty->addWidget(m_emptyTitle);
    empty->addWidget(m_emptyNotice);
    m_emptyDetail->setObjectName(QStringLiteral("emptyDetail"));
    // The caption's muted colour, whole: faded to 70 % it read below 4.5:1 in both appearances.
    m_emptyDetail->setForegroundRole(QPalette::PlaceholderText);
    empty->addWidget(m_emptyDetail);
    m_clearFilter->setObjectName(QStringLiteral("clearFilter"));
    m_clearFilter->setTextFont(AppFont::ui(11, QFont::Medium));
    m_clearFilter->setForeground(QorvTheme::primary());
    empty->addWidget(m_clearFilter, 0, Qt::AlignHCenter);
    empty->addStretch(1);

    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    layout->addWidget(m_stack, 1);

    connect(m_search, &QLineEdit::textEdited, m_controller, &InboxController::setSearch);
    connect(m_clearFilter, &InboxViewButton::clicked, m_controller, &InboxController::clearActiveEmptyFilter);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const Kind kind = Kind(index.data(ContactListModel::KindRole).toInt());
        if (kind == Kind::hit)
            m_controller->openMessageHit(m_model->item(index.row()).hit);
        // A click on the row the inbox had opened by itself opens it for the user (the selection does not change).
        else if (kind == Kind::contact)
            m_controller->setSelectedId(index.data(ContactListModel::ContactIdRole).toString());
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ContactListPane::userSelected);
    connect(m_list, &QListView::customContextMenuRequested, this, &ContactListPane::showContextMenu);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &ContactListPane::placePinnedHeader);
    connect(m_rowDelegate, &ContactRowDelegate::markReadRequested, this, [this](const QString& contactId) {
        if (const std::optional<ContactRow> contact = contactById(contactId))
            m_controller->markReadFromList(*contact);
    });
    connect(m_rowDelegate, &ContactRowDelegate::archiveRequested, this, [this](const QString& contactId) {
        if (const std::optional<ContactRow> contact = contactById(contactId))
            m_controller->toggleArchived(*contact);
    });

    // Keep the reader's place across an update: the rows at the top stay where they were. While rows move or go,
    // the view moves its selection on its own; that is not the user choosing a conversation.
    connect(m_model, &ContactListModel::rowsAboutToBeUpdated, this, [this] {
        m_syncingSelection = true;
        rememberScrollAnchor();
    });
    connect(m_model, &ContactListModel::rowsUpdated, this, [this] {
        m_syncingSelection = false;
        restoreScrollAnchor();
        syncSelection(false);
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ContactListPane::placePinnedHeader);
    connect(m_controller, &InboxController::selectedIdChanged, this, [this] { syncSelection(true); });
    // The model refreshes first on the same signals (it was connected first), so the pane reads its new rows.
    for (auto signal : { &InboxController::contactsChanged, &InboxController::messageHitsChanged,
                         &InboxController::filterChanged, &InboxController::channelFilterChanged,
                         &InboxController::accountFilterChanged, &InboxController::searchChanged,
                         &InboxController::workspaceNoticeChanged, &InboxController::syncVisibilityChanged })
        connect(m_controller, signal, this, &ContactListPane::refresh);
    connect(m_controller, &InboxController::webRetryChanged, this, &ContactListPane::showWebRetries);
    connect(m_store, &AccountStore::accountsChanged, m_model, &ContactListModel::refresh);
    refresh();
    syncSelection(true);
}

bool ContactListPane::showsEmptyState() const
{
    return m_stack->currentWidget() == m_empty;
}

QString ContactListPane::pinnedHeader() const
{
    return m_pinned->isVisible() ? static_cast<PinnedHeader*>(m_pinned)->title : QString();
}

void ContactListPane::refresh()
{
    refreshBanners();
    if (m_search->text() != m_controller->search())
        m_search->setText(m_controller->search());

    const bool empty = m_model->rowCount() == 0;
    m_stack->setCurrentWidget(empty ? m_empty : m_list);
    if (empty) {
        m_emptyTitle->setText(m_controller->emptyTitle());
        const std::optional<QString>& notice = m_controller->workspaceNotice();
        m_emptyNotice->setText(notice.value_or(QString()));
        m_emptyNotice->setVisible(notice.has_value());
        const std::optional<QString> detail = m_controller->emptyDetail();
        m_emptyDetail->setText(detail.value_or(QString()));
        m_emptyDetail->setVisible(detail.has_value());
        m_clearFilter->setVisible(m_controller->emptyCanClear());
    }
    placePinnedHeader();
}

void ContactListPane::refreshBanners()
{
    const QList<InboxController::WebStaleness> staleness = m_controller->activeWebStaleness();
    if (staleness == m_shownStaleness)
        return;
    m_shownStaleness = staleness;
    qDeleteAll(m_banners);
    m_banners.clear();
    for (const InboxController::WebStaleness& entry : staleness) {
        auto* banner = new WebChannelStalenessBanner(entry.channel, entry.newest, this);
        connect(banner, &WebChannelStalenessBanner::retryRequested, this,
                [this, channel = entry.channel] { m_controller->retryWebSync(channel); });
        m_bannerLayout->addWidget(banner);
        m_banners << banner;
    }
    showWebRetries();
}

void ContactListPane::showWebRetries()
{
    for (WebChannelStalenessBanner* banner : std::as_const(m_banners)) {
        const std::optional<InboxController::WebRetry> retry = m_controller->webRetry(banner->channel());
        banner->setRetryState(retry && retry->busy, retry ? retry->result : QString(), retry && retry->failed);
    }
}

void ContactListPane::syncSelection(bool reveal)
{
    const std::optional<QString>& selectedId = m_controller->selectedId();
    const int row = selectedId ? m_model->rowOfContact(*selectedId) : -1;
    QItemSelectionModel* selection = m_list->selectionModel();
    const QModelIndex index = row >= 0 ? m_model->index(row) : QModelIndex();
    if (index.isValid() && selection->isSelected(index) && selection->selectedIndexes().size() == 1) {
        if (reveal)
            m_list->scrollTo(index);
        return;
    }
    const bool syncing = std::exchange(m_syncingSelection, true);
    if (index.isValid()) {
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        if (reveal)
            m_list->scrollTo(index);
    } else {
        selection->clearSelection();
    }
    m_syncingSelection = syncing;
}

void ContactListPane::userSelected()
{
    if (m_syncingSelection)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        // A click on a header or between rows cleared the list's selection, not the controller's.
        syncSelection(false);
        return;
    }
    m_controller->setSelectedId(selected.first().data(ContactListModel::ContactIdRole).toString());
}

void ContactListPane::rememberScrollAnchor()
{
    m_anchors.clear();
    // A new search starts at the top of its results, so its first hit shows below the first header; the place in
    // the list is kept only across reloads of the same rows.
    const QString search = m_controller->search();
    if (search != std::exchange(m_anchoredSearch, search))
        return;
    if (m_list->verticalScrollBar()->value() <= 0)
        return;
    const QRect viewport = m_list->viewport()->rect();
    for (QModelIndex index = m_list->indexAt(QPoint(1, 1)); index.isValid(); index = m_model->index(index.row() + 1)) {
        const QRect rect = m_list->visualRect(index);
        if (rect.top() > viewport.bottom())
            break;
        m_anchors.append({ index.data(ContactListModel::KeyRole).toString(), rect.top() });
    }
}

void ContactListPane::restoreScrollAnchor()
{
    const QList<std::pair<QString, int>> anchors = std::exchange(m_anchors, {});
    if (anchors.isEmpty()) {
        m_list->scrollToTop();
        placePinnedHeader();
        return;
    }
    // The first row that was in view and did not itself move up with news stays where it was; rows that moved up
    // leave the reader's place alone.
    const QSet<QString>& moved = m_model->movedKeys();
    for (const auto& [key, offset] : anchors) {
        if (moved.contains(key))
            continue;
        int row = -1;
        for (int r = 0; r < m_model->rowCount(); ++r) {
            if (m_model->item(r).key == key) {
                row = r;
                break;
            }
        }
        if (row < 0)
            continue;
        // The rows must be laid out before their positions can be read.
        m_list->doItemsLayout();
        const int top = m_list->visualRect(m_model->index(row)).top();
        QScrollBar* bar = m_list->verticalScrollBar();
        bar->setValue(bar->value() + top - offset);
        break;
    }
    placePinnedHeader();
}

void ContactListPane::placePinnedHeader()
{
    auto* pinned = static_cast<PinnedHeader*>(m_pinned);
    const int height = headerHeight();
    const QModelIndex top = m_list->indexAt(QPoint(1, 0));
    const bool pins = top.isValid() && top.data(ContactListModel::PinnedRole).toBool()
        && !(Kind(top.data(ContactListModel::KindRole).toInt()) == Kind::header && m_list->visualRect(top).top() >= 0);
    if (!pins || m_stack->currentWidget() != m_list) {
        pinned->hide();
        return;
    }
    // The next section's header pushes this one up as it arrives.
    int y = 0;
    for (int row = top.row() + 1; row < m_model->rowCount(); ++row) {
        if (m_model->item(row).kind != Kind::header)
            continue;
        const int nextTop = m_list->visualRect(m_model->index(row)).top();
        if (nextTop < height)
            y = nextTop - height;
        break;
    }
    pinned->title = m_model->item(top.row()).section.toUpper();
    pinned->setGeometry(0, y, m_list->viewport()->width(), height);
    pinned->show();
    pinned->raise();
    pinned->update();
}

QMenu* ContactListPane::contextMenuFor(const ContactRow& contact)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor color = QorvTheme::foreground().resolve(QorvTheme::appearanceOf(this));
    const bool archived = m_controller->filter() == InboxFilter::archived;
    menu->addAction(Icon::icon(archived ? QStringLiteral("tray.and.arrow.up") : QStringLiteral("archivebox"), color),
                    archived ? QStringLiteral("Unarchive") : QStringLiteral("Archive"), this,
                    [this, contact] { m_controller->toggleArchived(contact); });
    menu->addAction(Icon::icon(contact.isMuted ? QStringLiteral("bell") : QStringLiteral("bell.slash"), color),
                    contact.isMuted ? QStringLiteral("Unmute") : QStringLiteral("Mute"), this,
                    [this, contact] { m_controller->toggleMuted(contact); });
    return menu;
}

void ContactListPane::showContextMenu(const QPoint& pos)
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid() || Kind(index.data(ContactListModel::KindRole).toInt()) != Kind::contact)
        return;
    contextMenuFor(m_model->item(index.row()).contact)->popup(m_list->viewport()->mapToGlobal(pos));
}

std::optional<ContactRow> ContactListPane::contactById(const QString& contactId) const
{
    const int row = m_model->rowOfContact(contactId);
    if (row < 0)
        return std::nullopt;
    return m_model->item(row).contact;
}

bool ContactListPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        placePinnedHeader();
    return QWidget::eventFilter(watched, event);
}

void ContactListPane::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panel().resolve(QorvTheme::appearanceOf(this)));
}
