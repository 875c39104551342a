#include "dev/tabs/DevMemoryPanel.h"

#include "dev/kit/DevCardKit.h"
#include "dev/kit/DevSurface.h"
#include "dev/tabs/DevMemoryTab.h"
#include "dev/terminal/DevTerminalRecords.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/FocusOutline.h"
#include "ui/Icon.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
#include "ui/RowButtons.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

// One group: its title and count over its entries, kept by their ids, or its empty text.
struct DevMemoryPanel::Group
{
    QWidget* box = nullptr;
    ClampedText* count = nullptr;
    ClampedText* empty = nullptr;
    std::unique_ptr<RecordRows<WorkMemoryRecord>> rows;
};

DevMemoryPanel::DevMemoryPanel(DevWorkspaceController* controller, QWidget* parent)
    : DevTabPanel(controller, parent)
{
    auto* editorBox = new DevSurface(QorvTheme::panelSecondary(), 1.0, QorvTheme::border(), 1.0, this);
    auto* editorLayout = new QVBoxLayout(editorBox);
    editorLayout->setContentsMargins(7, 7, 7, 7);
    m_editor = new QPlainTextEdit(editorBox);
    m_editor->setFont(AppFont::ui(12.5));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setMinimumHeight(78);
    m_editor->setMaximumHeight(140);
    m_editor->setAccessibleName(QStringLiteral("Memory"));
    m_editor->setTabChangesFocus(true);
    FocusOutline::attach(m_editor);
    editorLayout->addWidget(m_editor);
    m_column->addWidget(editorBox);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_propose = addPill(actions, "", "brain", true);
    connect(m_propose, &QAbstractButton::clicked, this,
            [this] { showError(DevMemoryTab(*m_controller).propose().error()); });
    connect(addPill(actions, "Gotcha", "exclamationmark.triangle"), &QAbstractButton::clicked, this,
            [this] { stageDraft(QStringLiteral("gotcha")); });
    connect(addPill(actions, "Command", "terminal"), &QAbstractButton::clicked, this,
            [this] { stageDraft(QStringLiteral("command")); });
    m_terminalMemory = addPill(actions, "Terminal Memory", "text.badge.plus");
    connect(m_terminalMemory, &QAbstractButton::clicked, this,
            [this] { showError(DevTerminalRecords(*m_controller).saveTerminalTranscriptMemory().error()); });
    actions->addStretch(1);
    m_column->addLayout(actions);
    errorBar()->addLyingOver(m_column);
    auto* groups = new QVBoxLayout;
    groups->setSpacing(12);
    m_column->addLayout(groups);
    for (const QString& title : { QStringLiteral("Approved Knowledge"), QStringLiteral("Review Queue") }) {
        m_groups.push_back(makeGroup(title));
        groups->addWidget(m_groups.back()->box);
    }
    m_emptyHelp = DevCardKit::definitionBlock(DevMemoryTab::emptyHelp(), this);
    m_emptyHelp->setObjectName(QStringLiteral("emptyHelp"));
    groups->addWidget(m_emptyHelp);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        if (text != m_controller->state().memoryDraft)
            m_controller->updateState([&](DevWorkspaceState& state) { state.memoryDraft = text; });
    });
    // Shell output brings no signal: whether the selected shell has a transcript to save is looked at again.
    refreshOn({ &DevWorkspaceController::devRowsChanged, &DevWorkspaceController::viewChanged,
                &DevWorkspaceController::sessionsChanged },
              2000);
}

void DevMemoryPanel::stageDraft(const QString& kind)
{
    DevMemoryTab(*m_controller).stageDraft(kind);
    refresh();
    // The template is there to be filled in: the keyboard goes to the end of its first field (the heading line and a
    // command's folder come before it), not back to the pill, where the spaces typed next would stage it again.
    QTextBlock field = m_editor->document()->firstBlock().next();
    while (field.isValid() && !field.text().endsWith(u':'))
        field = field.next();
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(field.isValid() ? field.position() + field.length() - 1 : 0);
    m_editor->setTextCursor(cursor);
    m_editor->setFocus(Qt::OtherFocusReason);
}

void DevMemoryPanel::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    if (m_editor->toPlainText() != state.memoryDraft)
        m_editor->setPlainText(state.memoryDraft);
    m_propose->setText(QStringLiteral("Propose ") + state.memoryDraftKind);
    m_terminalMemory->setEnabled(DevSelections::terminalTranscriptAvailable(state));
    const auto shown = std::tuple(state.devMemory, state.devApprovedMemory, state.devOtherMemory, state.devCounts);
    if (m_shown == shown)
        return;
    m_shown = shown;
    rebuild();
}

void DevMemoryPanel::rebuild()
{
    const DevWorkspaceState& state = m_controller->state();
    showTiles(DevMemoryTab::tiles(state), 3);
    const QList<WorkMemoryRecord> lists[]
        = { DevSelections::approvedMemoryItems(state), DevSelections::proposedMemoryItems(state) };
    const int counts[] = { DevSelections::approvedMemoryCount(state), DevSelections::proposedMemoryCount(state) };
    for (size_t i = 0; i < m_groups.size(); ++i) {
        Group& group = *m_groups.at(i);
        const QList<WorkMemoryRecord>& items = lists[i];
        group.count->setText(QString::number(counts[i]));
        group.rows->sync(items);
        // Entries waiting under the pointer for it to leave still show.
        group.empty->setVisible(group.rows->count() == 0);
    }
    m_emptyHelp->setVisible(state.devMemory.isEmpty());
}

std::unique_ptr<DevMemoryPanel::Group> DevMemoryPanel::makeGroup(const QString& title)
{
    auto shown = std::make_unique<Group>();
    auto* group = new QWidget(this);
    shown->box = group;
    group->setObjectName(QStringLiteral("group:") + title);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(DevCardKit::sectionLabel(title, group), 1);
    shown->count
        = new ClampedText(QStringLiteral("0"), AppFont::mono(10.5, QFont::DemiBold), QorvTheme::muted(), 1, group);
    head->addWidget(shown->count);
    column->addLayout(head);
    shown->empty = DevCardKit::emptyText(DevMemoryTab::emptyGroupText(title), group);
    column->addWidget(shown->empty);
    shown->rows = std::make_unique<RecordRows<WorkMemoryRecord>>(
        column, column->count(), group, [](const WorkMemoryRecord& memory) { return memory.id; },
        [this](const WorkMemoryRecord& memory, QWidget* parent) { return memoryRow(memory, parent); });
    shown->rows->setAfterHold([group = shown.get()] { group->empty->setVisible(group->rows->count() == 0); });
    return shown;
}

QWidget* DevMemoryPanel::memoryRow(const WorkMemoryRecord& memory, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("memory:") + memory.id);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(DevCardKit::compactRow(DevCardRules::memoryTitle(memory), DevCardRules::memoryMeta(memory),
                                          memory.body, DevCardRules::memoryTone(memory), holder),
                   1);
    if (DevCardRules::memoryApprovable(memory)) {
        auto* approve = new QToolButton(holder);
        approve->setObjectName(QStringLiteral("approve:") + memory.id);
        approve->setAutoRaise(true);
        approve->setIcon(Icon::icon(QStringLiteral("checkmark.circle.fill"),
                                    QorvTheme::primary().resolve(QorvTheme::appearanceOf(this)), 15));
        approve->setToolTip(QStringLiteral("Approve memory"));
        RowButtons::setOutcome(approve, QStringLiteral("approved"));
        connect(approve, &QAbstractButton::clicked, this, [this, id = memory.id, status = memory.status] {
            showError(DevMemoryTab(*m_controller).approve(id, status).error());
        });
        row->addWidget(approve, 0, Qt::AlignTop);
    }
    return holder;
}

QAbstractButton* DevMemoryPanel::approveButton(const QString& memoryId) const
{
    return qobject_cast<QAbstractButton*>(shownChild(QStringLiteral("approve:") + memoryId));
}

QStringList DevMemoryPanel::groupEntries(const QString& title) const
{
    QStringList entries;
    for (const auto& group : m_groups) {
        if (group->box->objectName() != QStringLiteral("group:") + title)
            continue;
        for (const QWidget* row : group->rows->rows())
            entries << row->objectName().mid(7);
        if (entries.isEmpty())
            entries << group->empty->text();
    }
    return entries;
}

QList<QWidget*> DevMemoryPanel::rowWidgets() const
{
    QList<QWidget*> rows;
    for (const auto& group : m_groups) {
        for (const auto* row : group->rows->rows())
            rows << row->drawn();
    }
    return rows;
}

bool DevMemoryPanel::emptyHelpShown() const
{
    return m_emptyHelp->isVisibleTo(this);
}

DevMemoryPanel::~DevMemoryPanel() = default;
