#include "work/surfaces/WorkTerminalChatSurface.h"

#include "terminal/JexTerminalSessionView.h"
#include "terminal/TerminalView.h"
#include "ui/AppFont.h"
#include "ui/FocusChain.h"
#include "ui/PillButton.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkDisplayLists.h"
#include "work/console/WorkSeeds.h"
#include "work/create/WorkCreateController.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkText.h"
#include "work/sessions/WorkSessionStrip.h"
#include "work/sessions/WorkTerminalChat.h"
#include "work/sessions/WorkTerminalChatPane.h"
#include "work/sessions/WorkTerminalLine.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

constexpr ThemeColor surfaceBackground = ThemeColor::fixed(0x151515);
constexpr ThemeColor gate = ThemeColor::fixed(0xE3A082);
constexpr ThemeColor gateText = ThemeColor::fixed(0xE8D5A5);
constexpr ThemeColor lightText = ThemeColor::fixed(0xE8E1D7);

// The card under the summary: what stays held, and the way to ask a person or the assistant instead.
QWidget* approvalGate(WorkConsoleController* controller, QWidget* parent)
{
    auto* card = new WorkBox(
        WorkPaint { .fill = gate, .fillOpacity = 0.12, .stroke = gate, .strokeOpacity = 0.35, .radius = 8 }, parent);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 10, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new WorkText(u"Approval gate"_s, AppFont::ui(12.5, QFont::DemiBold), lightText, 1, card));
    texts->addWidget(new WorkText(
        u"External send, money movement, deploy, credential, billing, and destructive actions stay held."_s,
        AppFont::ui(11.5), gateText, 0, card));
    row->addLayout(texts, 1);
    auto* ask = new PillButton(u"Create Ask"_s, { gateText, ThemeColor::fixed(0x151515), std::nullopt }, card);
    ask->setSymbol(u"questionmark.bubble"_s);
    ask->setHeight(28);
    ask->setToolTip(u"Open the Ask sheet \u2014 writes a real ops ask row, answered by JexAI or an agent"_s);
    QObject::connect(ask, &QAbstractButton::clicked, controller,
                     [controller] { controller->create()->beginCreate(WorkCreateFlow::Ask); });
    row->addWidget(ask, 0, Qt::AlignTop);
    return card;
}
} // namespace

WorkTerminalChatSurface::WorkTerminalChatSurface(WorkConsoleController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_lines(new QVBoxLayout)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* terminalColumn = new QWidget(this);
    auto* terminalLayout = new QVBoxLayout(terminalColumn);
    terminalLayout->setContentsMargins(0, 0, 0, 0);
    terminalLayout->setSpacing(0);
    m_strip = new WorkSessionStrip(controller, terminalColumn);
    terminalLayout->addWidget(m_strip);
    auto* stripRule = new WorkBox(WorkPaint { .fill = ThemeColor::fixed(0xFFFFFF), .fillOpacity = 0.12 }, this);
    stripRule->setFixedHeight(1);
    terminalLayout->addWidget(stripRule);
    m_terminalStack = new QStackedWidget(terminalColumn);
    terminalLayout->addWidget(m_terminalStack, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    // Tab goes to the approval gate's buttons, and the transcript scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* transcript = new QWidget;
    auto* column = new QVBoxLayout(transcript);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(5);
    m_lines->setSpacing(5);
    column->addLayout(m_lines);
    column->addWidget(new WorkTerminalLine(QString(), false, transcript));
    column->addWidget(
        new WorkTerminalLine(u"$ work_agent_heartbeat --context current --status running"_s, true, transcript));
    column->addSpacing(10);
    column->addWidget(approvalGate(controller, transcript));
    column->addStretch(1);
    scroll->setWidget(transcript);
    transcript->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_terminalStack->addWidget(scroll);
    m_session = new JexTerminalSessionView(nullptr, m_terminalStack);
    m_terminalStack->addWidget(m_session);
    row->addWidget(terminalColumn, 1);

    auto* divider = new WorkBox(WorkPaint { .fill = ThemeColor::fixed(0xFFFFFF), .fillOpacity = 0.12 }, this);
    divider->setFixedWidth(1);
    row->addWidget(divider);
    // Made after the terminal column, so that Tab reaches it after the column to its left.
    m_pane = new WorkTerminalChatPane(QColor::fromRgb(controller->config().accent), this);
    m_pane->setFixedWidth(320);
    row->addWidget(m_pane);

    connect(m_pane, &WorkTerminalChatPane::sendRequested, this, [this](const QString& question) {
        // Only a stored question leaves the field: one whose write failed stays there to be sent again.
        if (m_controller->askTerminalChat(question))
            m_pane->questionTaken();
    });
    connect(controller, &WorkConsoleController::snapshotChanged, this, &WorkTerminalChatSurface::refresh);
    connect(controller, &WorkConsoleController::selectedContextChanged, this, &WorkTerminalChatSurface::refresh);
    connect(controller->chat(), &WorkTerminalChat::busyChanged, this, &WorkTerminalChatSurface::refresh);
    connect(controller->chat(), &WorkTerminalChat::errorChanged, this, &WorkTerminalChatSurface::refresh);
    connect(controller->chat(), &WorkTerminalChat::pendingChanged, this, &WorkTerminalChatSurface::refresh);
    connect(controller, &WorkConsoleController::localSessionsChanged, this, &WorkTerminalChatSurface::showSession);
    refresh();
    showSession();
}

QStringList WorkTerminalChatSurface::transcriptLines() const
{
    return m_shownLines;
}

void WorkTerminalChatSurface::refresh()
{
    const WorkConsoleSnapshot& snapshot = m_controller->snapshot();
    const QStringList lines
        = WorkDisplayLists::terminalLines(m_controller->config(), snapshot, m_controller->selectedContext().title);
    if (lines != m_shownLines) {
        // A handful of short lines: redrawn whole when any of them changes.
        while (QLayoutItem* item = m_lines->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& line : lines)
            m_lines->addWidget(new WorkTerminalLine(line, false, this));
        m_shownLines = lines;
    }
    // The chat shows the messages of the context the snapshot was read for, once it is the selected one.
    const std::optional<QString> contextId = m_controller->selectedPersistentContextId();
    const bool current = snapshot.contextFilter == contextId;
    const WorkTerminalChat* chat = m_controller->chat();
    QList<WorkChatSeed> messages = current ? snapshot.chat : QList<WorkChatSeed>();
    // Answers that arrived while another program writes: shown after the stored ones until they are stored too.
    const QList<WorkMessageRecord> pending
        = current && contextId ? chat->pendingMessages(*contextId) : QList<WorkMessageRecord>();
    for (const WorkMessageRecord& message : pending) {
        WorkChatSeed seed = WorkSeeds::chat(message);
        seed.speaker += u" \u00B7 not saved yet"_s;
        messages << seed;
    }
    m_pane->setState(messages, contextId.has_value(), chat->busy(), chat->error(), !pending.isEmpty());
}

void WorkTerminalChatSurface::showSession()
{
    // The shell of a session starts when it is first shown here; it goes on running while another one is shown.
    JexTerminalSession* session = m_controller->selectedLocalSession();
    m_session->setSession(session);
    m_terminalStack->setCurrentIndex(session ? 1 : 0);
    // A shell's view is made when it is first shown: Tab reaches it in the terminal column, before the chat.
    FocusChain::keepInPlace(m_terminalStack);
}

JexTerminalSession* WorkTerminalChatSurface::shownSession() const
{
    return m_terminalStack->currentIndex() == 1 ? m_session->session() : nullptr;
}

void WorkTerminalChatSurface::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), surfaceBackground.dark());
}
