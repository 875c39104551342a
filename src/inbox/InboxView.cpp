#include "inbox/InboxView.h"

#include "base/AppNotifications.h"
#include "base/Scheduler.h"
#include "engines/AccountStore.h"
#include "inbox/ApprovalsBarModel.h"
#include "inbox/ApprovalsBarView.h"
#include "inbox/CommandPaletteView.h"
#include "inbox/ComposeSheet.h"
#include "inbox/ContactListPane.h"
#include "inbox/InboxController.h"
#include "inbox/InboxTopBar.h"
#include "inbox/WelcomeOnboarding.h"
#include "inbox/WorkConsoleOverlay.h"
#include "inbox/inspector/CRMPane.h"
#include "inbox/inspector/CRMPaneController.h"
#include "inbox/inspector/InspectorEngine.h"
#include "inbox/thread/ThreadPane.h"
#include "inbox/thread/ThreadPaneController.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/MessageBar.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The centre pane while no contact is selected.
class Placeholder final : public QWidget
{
public:
    explicit Placeholder(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(10);
        layout->addStretch(1);
        layout->addWidget(
            new SymbolLabel(QStringLiteral("bubble.left.and.bubble.right"), QorvTheme::primary(), 44, this), 0,
            Qt::AlignHCenter);
        layout->addWidget(
            new TextLabel(QStringLiteral("Select a contact"), AppFont::ui(13), TextLabel::Tone::Muted, this), 0,
            Qt::AlignHCenter);
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QorvTheme::background().resolve(QorvTheme::appearanceOf(this)));
    }
};

// Posted at low priority once the thread's rows arrived: it comes after the paint they asked for.
const QEvent::Type inspectorCatchUpEvent = QEvent::Type(QEvent::registerEventType());

bool isCtrlK(const QKeyEvent* key)
{
    return key->key() == Qt::Key_K && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}
} // namespace

qreal InboxView::listWidthFor(qreal panesWidth)
{
    return std::clamp(panesWidth * listShare, qreal(minListWidth), qreal(maxListWidth));
}

bool InboxView::inspectorShownFor(qreal panesWidth, bool showCRM, bool hasSelection)
{
    return showCRM && hasSelection && panesWidth > inspectorThreshold;
}

InboxView::InboxView(InboxController* controller, LocalDB* db, EngineManager* engine, AccountStore* store,
                     const InboxServices& services, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_db(db)
    , m_engine(engine)
    , m_store(store)
    , m_services(services)
    , m_card(new QWidget(this))
    , m_topBar(new InboxTopBar(controller, engine, store, m_card))
    , m_approvalsBar(new ApprovalsBarView(controller->approvalsBar(), m_card))
    , m_errorBar(new MessageBar(m_card))
    , m_panes(new QStackedWidget(m_card))
    , m_welcome(new WelcomeOnboarding(WelcomeOnboarding::defaultChannels(), m_panes))
    , m_split(new QWidget(m_panes))
    , m_listPane(new ContactListPane(controller, store, services.avatars, m_split))
    , m_threadArea(new QStackedWidget(m_split))
    , m_placeholder(new Placeholder(m_threadArea))
    , m_threadPane(ThreadPane::forInbox(controller->thread(), services, m_threadArea))
    , m_inspectorDivider(new Divider(Qt::Vertical, QorvTheme::border(), 1.0, m_split))
    , m_inspectorSlot(new QWidget(m_split))
{
    m_controller->setChannelLabel(&PlatformStyle::label);

    auto* card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);
    card->addWidget(m_topBar);
    card->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, m_card));
    card->addWidget(m_approvalsBar);
    auto* errorRow = new QHBoxLayout();
    errorRow->setContentsMargins(12, 6, 12, 6);
    card->addLayout(errorRow);
    m_errorBar->addLyingOver(errorRow);
    card->addWidget(m_panes, 1);

    auto* split = new QHBoxLayout(m_split);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    split->addWidget(m_listPane);
    split->addWidget(new Divider(Qt::Vertical, QorvTheme::border(), 1.0, m_split));
    m_threadArea->addWidget(m_placeholder);
    m_threadArea->addWidget(m_threadPane);
    split->addWidget(m_threadArea, 1);
    split->addWidget(m_inspectorDivider);
    m_inspectorSlot->setFixedWidth(inspectorWidth);
    auto* inspectorLayout = new QVBoxLayout(m_inspectorSlot);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    split->addWidget(m_inspectorSlot);
    m_panes->addWidget(m_welcome);
    m_panes->addWidget(m_split);
    m_split->installEventFilter(this);

    connect(m_controller, &InboxController::errorTextChanged, this,
            [this] { m_errorBar->setText(m_controller->errorText()); });
    connect(m_errorBar, &MessageBar::dismissRequested, m_controller, &InboxController::dismissError);
    connect(m_approvalsBar, &ApprovalsBarView::confirmRequested, m_controller, &InboxController::requestConfirm);
    connect(m_approvalsBar, &ApprovalsBarView::discardRequested, m_controller, &InboxController::discardDraft);
    connect(m_store, &AccountStore::accountsChanged, this, &InboxView::refreshPanes);
    for (auto signal :
         { &InboxController::selectedIdChanged, &InboxController::contactsChanged, &InboxController::showCRMChanged })
        connect(m_controller, signal, this, &InboxView::refreshPanes);
    for (auto signal : { &InboxController::selectedIdChanged, &InboxController::contactsChanged })
        connect(m_controller, signal, this, &InboxView::followSelectionInInspector);
    connect(m_controller, &InboxController::notesChanged, this, [this] {
        if (m_inspector && !m_inspectorBehind)
            m_inspector->setNotes(m_controller->notes());
    });
    connect(m_controller->thread(), &ThreadPaneController::threadLoaded, this, [this] {
        if (m_inspectorBehind)
            QCoreApplication::postEvent(this, new QEvent(inspectorCatchUpEvent), Qt::LowEventPriority);
    });
    connect(m_controller, &InboxController::showPaletteChanged, this, &InboxView::refreshPalette);
    connect(m_controller, &InboxController::showWorkConsoleChanged, this, &InboxView::refreshWorkConsole);
    connect(m_controller, &InboxController::showComposeChanged, this, &InboxView::refreshCompose);
    connect(m_controller, &InboxController::confirmDraftChanged, this, &InboxView::refreshConfirmation);
    connect(AppNotifications::instance(), &AppNotifications::posted, this,
            [this](const QString& name, const QVariant&) {
                if (name == NotificationName::focusComposer)
                    emit focusComposerRequested();
            });

    installShortcuts();
    // Command-K must open the palette also from a text field that binds Ctrl+K itself (see eventFilter).
    qApp->installEventFilter(this);
    followSelectionInInspector();
    refreshPanes();
    refreshPalette();
    refreshWorkConsole();
    refreshCompose();
    refreshConfirmation();
}

InboxView::~InboxView()
{
    qApp->removeEventFilter(this);
}

InboxView* InboxView::create(LocalDB& db, EngineManager& engine, DraftDispatcher& dispatcher, AccountStore& store,
                             const InboxServices& services, QWidget* parent)
{
    auto controller = std::make_unique<InboxController>(db, engine, dispatcher, store, Scheduler::system());
    ThreadPaneController* thread = controller->thread();
    thread->setUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    thread->setTextCopier([](const QString& text) { QGuiApplication::clipboard()->setText(text); });
    auto* view = new InboxView(controller.get(), &db, &engine, &store, services, parent);
    // Made a child last, so the view's widgets go before the controller they draw.
    controller.release()->setParent(view);
    return view;
}

void InboxView::installShortcuts()
{
    const auto add = [this](const QKeySequence& keys, auto handler) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, handler);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { m_controller->moveSelection(1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { m_controller->moveSelection(-1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_K), [this] { m_controller->setShowPalette(true); });
    add(QKeySequence(Qt::Key_J), [this] {
        if (m_controller->plainKeysMoveSelection())
            m_controller->moveSelection(1);
    });
    add(QKeySequence(Qt::Key_K), [this] {
        if (m_controller->plainKeysMoveSelection())
            m_controller->moveSelection(-1);
    });
}

void InboxView::setThreadPane(QWidget* pane)
{
    QWidget* old = m_threadPane;
    m_threadPane = pane ? pane : new QWidget;
    m_threadArea->addWidget(m_threadPane);
    m_threadArea->removeWidget(old);
    old->deleteLater();
    refreshPanes();
}

void InboxView::followSelectionInInspector()
{
    const std::optional<ContactRow> contact = m_controller->selected();
    if (!m_inspector || !contact)
        return;
    // The inspector reads and lays out a whole card of details for another contact: that waits until the opened
    // thread is on screen (its read is under way: the thread follows the selection right after this).
    if (m_inspectorBehind || contact->id != m_inspector->controller()->contact().id) {
        if (!std::exchange(m_inspectorBehind, true)) {
            // Should the thread have nothing to read, the inspector catches up once this turn is over.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_inspectorBehind && !m_controller->thread()->isLoading())
                        QCoreApplication::postEvent(this, new QEvent(inspectorCatchUpEvent), Qt::LowEventPriority);
                },
                Qt::QueuedConnection);
        }
        return;
    }
    m_inspector->setContact(*contact);
}

void InboxView::catchUpInspector()
{
    if (!std::exchange(m_inspectorBehind, false))
        return;
    const std::optional<ContactRow> contact = m_controller->selected();
    if (!m_inspector || !contact)
        return;
    m_inspector->setContact(*contact);
    m_inspector->setNotes(m_controller->notes());
}

void InboxView::customEvent(QEvent* event)
{
    if (event->type() == inspectorCatchUpEvent)
        catchUpInspector();
    QWidget::customEvent(event);
}

void InboxView::setWorkConsoleFactory(std::function<QWidget*(QWidget*)> factory)
{
    m_workConsoleFactory = std::move(factory);
}

bool InboxView::showsWelcome() const
{
    return m_panes->currentWidget() == m_welcome;
}

bool InboxView::showsInspector() const
{
    return !showsWelcome() && !m_inspectorSlot->isHidden();
}

void InboxView::refreshPanes()
{
    m_panes->setCurrentWidget(m_store->accounts().isEmpty() ? m_welcome : m_split);
    m_threadArea->setCurrentWidget(m_controller->selected() ? m_threadPane : m_placeholder);
    layoutSplit();
}

void InboxView::layoutSplit()
{
    const qreal width = m_split->width();
    m_listPane->setFixedWidth(int(std::lround(listWidthFor(width))));
    const std::optional<ContactRow> contact = m_controller->selected();
    const bool inspector = inspectorShownFor(width, m_controller->showCRM(), contact.has_value());
    // The inspector lives only while it is shown: each showing starts afresh and reads its contact again.
    if (inspector && !m_inspector) {
        InboxController* controller = m_controller;
        m_inspector = new CRMPane(
            m_services.ai, InspectorEngine(*m_db, *m_engine), *contact, controller->notes(),
            [controller](const QString& text) { return controller->addNote(text); }, m_services.avatars,
            m_inspectorSlot);
        m_inspectorSlot->layout()->addWidget(m_inspector);
        m_inspectorBehind = false;
    } else if (!inspector && m_inspector) {
        // Released later: the event that hid it may come from inside the pane.
        m_inspector->hide();
        m_inspector->deleteLater();
        m_inspector = nullptr;
        m_inspectorBehind = false;
    }
    m_inspectorDivider->setVisible(inspector);
    m_inspectorSlot->setVisible(inspector);
}

void InboxView::layoutCard()
{
    // The card's content sits inside its one-pixel outline and is cut to its rounded shape.
    const QRect content = rect().adjusted(cardInset + 1, cardInset + 1, -cardInset - 1, -cardInset - 1);
    m_card->setGeometry(content);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(content.size())), cardRadius - 1, cardRadius - 1);
    m_card->setMask(QRegion(path.toFillPolygon().toPolygon()));
    if (m_palette)
        m_palette->setGeometry(rect());
    if (m_workConsole)
        m_workConsole->setGeometry(rect().adjusted(cardInset, cardInset, -cardInset, -cardInset));
}

void InboxView::refreshPalette()
{
    const bool show = m_controller->showPalette();
    if (show && !m_palette) {
        m_palette = new CommandPaletteView(m_controller->palette(), m_services.avatars, this);
        m_palette->setGeometry(rect());
        m_palette->show();
        m_palette->raise();
        // The work console lies above the palette.
        if (m_workConsole)
            m_workConsole->raise();
    } else if (!show && m_palette) {
        const bool hadFocus = m_palette->isAncestorOf(QApplication::focusWidget());
        m_palette->hide();
        m_palette->deleteLater();
        m_palette = nullptr;
        if (hadFocus)
            m_listPane->listView()->setFocus();
    }
}

void InboxView::refreshWorkConsole()
{
    const bool show = m_controller->showWorkConsole();
    if (show && !m_workConsole) {
        m_workConsole = new WorkConsoleOverlay(this);
        if (m_workConsoleFactory)
            m_workConsole->setConsole(m_workConsoleFactory(m_workConsole));
        connect(m_workConsole, &WorkConsoleOverlay::closeRequested, this,
                [this] { m_controller->setShowWorkConsole(false); });
        m_workConsole->setGeometry(rect().adjusted(cardInset, cardInset, -cardInset, -cardInset));
        m_workConsole->show();
        m_workConsole->raise();
    } else if (!show && m_workConsole) {
        // Closing discards the console; the next opening builds a new one.
        m_workConsole->hide();
        m_workConsole->deleteLater();
        m_workConsole = nullptr;
    }
}

void InboxView::refreshCompose()
{
    const bool show = m_controller->showCompose();
    if (show && !m_compose) {
        m_compose = new ComposeSheet(m_controller->compose(), this);
        m_compose->setAttribute(Qt::WA_DeleteOnClose);
        m_compose->open();
    } else if (!show && m_compose) {
        m_compose->close();
        m_compose = nullptr;
    }
}

void InboxView::refreshConfirmation()
{
    const std::optional<PendingDraft>& draft = m_controller->confirmDraft();
    if (draft && !m_confirmation) {
        auto* box = new QMessageBox(this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->setWindowTitle(ApprovalsBarModel::confirmTitle());
        box->setText(ApprovalsBarModel::confirmTitle());
        box->setInformativeText(draft->body);
        QPushButton* send = box->addButton(ApprovalsBarModel::confirmButtonTitle(*draft), QMessageBox::AcceptRole);
        send->setObjectName(QStringLiteral("sendButton"));
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        box->setDefaultButton(send);
        box->setEscapeButton(cancel);
        connect(box, &QMessageBox::buttonClicked, this, [this, send](QAbstractButton* button) {
            if (button == send)
                m_controller->confirmSend();
            else
                m_controller->cancelConfirm();
        });
        m_confirmation = box;
        box->open();
    } else if (!draft && m_confirmation) {
        m_confirmation->close();
        m_confirmation = nullptr;
    }
}

void InboxView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    painter.fillRect(rect(), QorvTheme::background().resolve(appearance));
    const QRectF card = QRectF(rect()).adjusted(cardInset + 0.5, cardInset + 0.5, -cardInset - 0.5, -cardInset - 0.5);
    painter.setPen(QPen(QorvTheme::border().resolve(appearance), 1));
    painter.setBrush(QorvTheme::panel().resolve(appearance));
    painter.drawRoundedRect(card, cardRadius, cardRadius);
}

void InboxView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

void InboxView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!std::exchange(m_shownOnce, true)) {
        m_controller->reload();
        return;
    }
    // Kept while another area showed: what others wrote meanwhile shows now, the inspector's lists included.
    m_controller->appeared();
    if (m_inspector && !m_inspectorBehind)
        m_inspector->controller()->reload();
}

bool InboxView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_split && event->type() == QEvent::Resize) {
        layoutSplit();
        return false;
    }
    // A text field that binds Ctrl+K (delete to the end of the line) claims it before shortcuts are looked at; inside
    // the inbox the palette wins, so the claim is refused and the shortcut runs.
    if (event->type() == QEvent::ShortcutOverride && isCtrlK(static_cast<QKeyEvent*>(event))) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window() && isAncestorOf(widget)) {
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
