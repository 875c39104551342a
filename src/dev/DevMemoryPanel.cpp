#include "dev/DevMemoryPanel.h"

#include "dev/DevCardKit.h"
#include "dev/DevMemoryTab.h"
#include "dev/DevSelections.h"
#include "dev/DevSurface.h"
#include "dev/DevTerminalRecords.h"
#include "dev/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/ClearLayoutLater.h"
#include "ui/Icon.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

DevMemoryPanel::DevMemoryPanel(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_tiles = new QVBoxLayout;
    column->addLayout(m_tiles);

    auto* editorBox = new DevSurface(QorvTheme::panelSecondary(), 1.0, QorvTheme::border(), 1.0, this);
    auto* editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(7, 7, 7, 7);
    m_editor = new QPlainTextEdit(editorBox);
    m_editor->setFont(AppFont::ui(12.5));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setMinimumHeight(78);
    m_editor->setMaximumHeight(140);
    editorLayout->addWidget(m_editor);
    column->addWidget(editorBox);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_propose = DevCardKit::pill(QString(), QStringLiteral("brain"), true, 30, this);
    actions->addWidget(m_propose);
    m_buttons << m_propose;
    for (const auto& [text, symbol] :
         { std::pair { "Gotcha", "exclamationmark.triangle" }, std::pair { "Command", "terminal" },
           std::pair { "Terminal Memory", "text.badge.plus" } }) {
        PillButton* pill = DevCardKit::pill(QString::fromLatin1(text), QString::fromLatin1(symbol), false, 30, this);
        actions->addWidget(pill);
        m_buttons << pill;
    }
    actions->addStretch(1);
    column->addLayout(actions);
    m_error = new MessageBar(this);
    column->addWidget(m_error);
    m_groups = new QVBoxLayout;
    m_groups->setSpacing(12);
    column->addLayout(m_groups);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        if (text != m_controller->state().memoryDraft)
            m_controller->updateState([&](DevWorkspaceState& state) { state.memoryDraft = text; });
    });
    connect(m_propose, &QAbstractButton::clicked, this,
            [this] { m_error->setText(DevMemoryTab(*m_controller).propose().error()); });
    connect(m_buttons[1], &QAbstractButton::clicked, this,
            [this] { DevMemoryTab(*m_controller).stageDraft(QStringLiteral("gotcha")); });
    connect(m_buttons[2], &QAbstractButton::clicked, this,
            [this] { DevMemoryTab(*m_controller).stageDraft(QStringLiteral("command")); });
    connect(m_buttons[3], &QAbstractButton::clicked, this,
            [this] { m_error->setText(DevTerminalRecords(*m_controller).saveTerminalTranscriptMemory().error()); });
    connect(m_error, &MessageBar::dismissRequested, this, [this] { m_error->setText(QString()); });
    connect(controller, &DevWorkspaceController::devRowsChanged, this, &DevMemoryPanel::refresh);
    connect(controller, &DevWorkspaceController::viewChanged, this, &DevMemoryPanel::refresh);
    connect(controller, &DevWorkspaceController::sessionsChanged, this, &DevMemoryPanel::refresh);
    // Shell output brings no signal: whether the selected shell has a transcript to save is looked at again.
    m_transcriptCheck.setInterval(2000);
    connect(&m_transcriptCheck, &QTimer::timeout, this, &DevMemoryPanel::refresh);
    m_transcriptCheck.start();
    refresh();
}

void DevMemoryPanel::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    if (m_editor->toPlainText() != state.memoryDraft)
        m_editor->setPlainText(state.memoryDraft);
    m_propose->setText(QStringLiteral("Propose ") + state.memoryDraftKind);
    m_buttons[3]->setEnabled(DevSelections::terminalTranscriptAvailable(state));
    if (m_shownRows == state.devMemory)
        return;
    m_shownRows = state.devMemory;
    rebuild();
}

void DevMemoryPanel::rebuild()
{
    const DevWorkspaceState& state = m_controller->state();
    clearLayoutLater(m_tiles);
    m_tiles->addLayout(DevCardKit::tileGrid(DevMemoryTab::tiles(state), 3, this));
    clearLayoutLater(m_groups);
    m_groups->addWidget(makeGroup(QStringLiteral("Approved Knowledge"), DevSelections::approvedMemoryItems(state)));
    m_groups->addWidget(makeGroup(QStringLiteral("Review Queue"), DevSelections::proposedMemoryItems(state)));
    if (state.devMemory.isEmpty()) {
        QWidget* help = DevCardKit::definitionBlock(DevMemoryTab::emptyHelp(), this);
        help->setObjectName(QStringLiteral("emptyHelp"));
        m_groups->addWidget(help);
    }
}

QWidget* DevMemoryPanel::makeGroup(const QString& title, const QList<WorkMemoryRecord>& items)
{
    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("group:") + title);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(DevCardKit::sectionLabel(title, group), 1);
    head->addWidget(new ClampedText(QString::number(items.size()), AppFont::mono(10.5, QFont::DemiBold),
                                    QorvTheme::muted(), 1, group));
    column->addLayout(head);
    if (items.isEmpty())
        column->addWidget(DevCardKit::emptyText(DevMemoryTab::emptyGroupText(title), group));
    for (const WorkMemoryRecord& memory : items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QWidget* card = DevCardKit::compactRow(memory.kind, DevCardRules::memoryMeta(memory), memory.body,
                                               DevCardRules::memoryTone(memory), group);
        card->setObjectName(QStringLiteral("memory:") + memory.id);
        row->addWidget(card, 1);
        if (DevCardRules::memoryApprovable(memory)) {
            auto* approve = new QToolButton(group);
            approve->setObjectName(QStringLiteral("approve:") + memory.id);
            approve->setAutoRaise(true);
            approve->setIcon(Icon::icon(QStringLiteral("checkmark.circle.fill"),
                                        QorvTheme::primary().resolve(QorvTheme::appearanceOf(this)), 15));
            approve->setToolTip(QStringLiteral("Approve memory"));
            connect(approve, &QAbstractButton::clicked, this,
                    [this, id = memory.id] { DevMemoryTab(*m_controller).approve(id); });
            row->addWidget(approve, 0, Qt::AlignTop);
        }
        column->addLayout(row);
    }
    return group;
}

PillButton* DevMemoryPanel::button(const QString& caption) const
{
    return DevCardKit::pillByText(m_buttons, caption);
}

QWidget* DevMemoryPanel::shownChild(const QString& name) const
{
    // Widgets of an earlier drawing wait hidden for their deletion.
    for (QWidget* child : findChildren<QWidget*>(name)) {
        bool cleared = false;
        for (const QWidget* w = child; w && w != this; w = w->parentWidget())
            cleared = cleared || (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
        if (!cleared)
            return child;
    }
    return nullptr;
}

QAbstractButton* DevMemoryPanel::approveButton(const QString& memoryId) const
{
    return qobject_cast<QAbstractButton*>(shownChild(QStringLiteral("approve:") + memoryId));
}

QStringList DevMemoryPanel::groupEntries(const QString& title) const
{
    QStringList entries;
    const QWidget* group = shownChild(QStringLiteral("group:") + title);
    if (!group)
        return entries;
    for (const QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->objectName().startsWith(QLatin1String("memory:")))
            entries << child->objectName().mid(7);
    }
    if (entries.isEmpty()) {
        for (const ClampedText* text : group->findChildren<ClampedText*>(Qt::FindDirectChildrenOnly)) {
            if (text->text().startsWith(QLatin1String("No ")))
                entries << text->text();
        }
    }
    return entries;
}

bool DevMemoryPanel::emptyHelpShown() const
{
    return shownChild(QStringLiteral("emptyHelp")) != nullptr;
}

QString DevMemoryPanel::errorText() const
{
    return m_error->text();
}
