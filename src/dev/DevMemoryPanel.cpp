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
#include "ui/SingleClickFilter.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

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
    editorLayout->addWidget(m_editor);
    m_column->addWidget(editorBox);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_propose = addPill(actions, "", "brain", true);
    connect(m_propose, &QAbstractButton::clicked, this,
            [this] { showError(DevMemoryTab(*m_controller).propose().error()); });
    connect(addPill(actions, "Gotcha", "exclamationmark.triangle"), &QAbstractButton::clicked, this,
            [this] { DevMemoryTab(*m_controller).stageDraft(QStringLiteral("gotcha")); });
    connect(addPill(actions, "Command", "terminal"), &QAbstractButton::clicked, this,
            [this] { DevMemoryTab(*m_controller).stageDraft(QStringLiteral("command")); });
    m_terminalMemory = addPill(actions, "Terminal Memory", "text.badge.plus");
    connect(m_terminalMemory, &QAbstractButton::clicked, this,
            [this] { showError(DevTerminalRecords(*m_controller).saveTerminalTranscriptMemory().error()); });
    actions->addStretch(1);
    m_column->addLayout(actions);
    m_column->addWidget(errorBar());
    m_groups = new QVBoxLayout;
    m_groups->setSpacing(12);
    m_column->addLayout(m_groups);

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

void DevMemoryPanel::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    if (m_editor->toPlainText() != state.memoryDraft)
        m_editor->setPlainText(state.memoryDraft);
    m_propose->setText(QStringLiteral("Propose ") + state.memoryDraftKind);
    m_terminalMemory->setEnabled(DevSelections::terminalTranscriptAvailable(state));
    if (m_shownRows == state.devMemory)
        return;
    m_shownRows = state.devMemory;
    rebuild();
}

void DevMemoryPanel::rebuild()
{
    const DevWorkspaceState& state = m_controller->state();
    showTiles(DevMemoryTab::tiles(state), 3);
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
        QWidget* card = DevCardKit::compactRow(DevCardRules::memoryTitle(memory), DevCardRules::memoryMeta(memory),
                                               memory.body, DevCardRules::memoryTone(memory), group);
        card->setObjectName(QStringLiteral("memory:") + memory.id);
        row->addWidget(card, 1);
        if (DevCardRules::memoryApprovable(memory)) {
            auto* approve = new QToolButton(group);
            approve->setObjectName(QStringLiteral("approve:") + memory.id);
            approve->setAutoRaise(true);
            approve->setIcon(Icon::icon(QStringLiteral("checkmark.circle.fill"),
                                        QorvTheme::primary().resolve(QorvTheme::appearanceOf(this)), 15));
            approve->setToolTip(QStringLiteral("Approve memory"));
            // The approved entry leaves the queue and the next one slides under the pointer: a double click
            // approves once.
            SingleClickFilter::install(approve);
            connect(approve, &QAbstractButton::clicked, this, [this, id = memory.id, status = memory.status] {
                DevMemoryTab(*m_controller).approve(id, status);
            });
            row->addWidget(approve, 0, Qt::AlignTop);
        }
        column->addLayout(row);
    }
    return group;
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
