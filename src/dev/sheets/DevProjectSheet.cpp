#include "dev/sheets/DevProjectSheet.h"

#include "dev/kit/DevCardKit.h"
#include "dev/kit/DevFormControls.h"
#include "dev/sheets/DevProjectEditor.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "platform/DialogFolderChooser.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

DevProjectSheet::DevProjectSheet(DevWorkspaceController* controller, QWidget* parent, FolderChooser* chooser)
    : QWidget(parent)
    , m_controller(controller)
{
    if (!chooser) {
        m_ownChooser = std::make_unique<DialogFolderChooser>(this);
        chooser = m_ownChooser.get();
    }
    m_chooser = chooser;
    const auto edit = [this](QString DevWorkspaceState::*draft) {
        return [this, draft](const QString& text) {
            m_controller->updateState([&](DevWorkspaceState& state) { state.*draft = text; });
        };
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    QWidget* header = DevFormControls::header(
        QString(), QStringLiteral("Projects group terminals, browser bugs, tasks, SRS, memory, and team work."),
        QString(), this);
    m_title = header->findChild<ClampedText*>(QStringLiteral("title"));
    m_badge = header->findChild<ClampedText*>(QStringLiteral("badge"));
    column->addWidget(header);

    const auto addField = [&](QHBoxLayout* row, const QString& label, const QString& placeholder,
                              QString DevWorkspaceState::*draft, int stretch) {
        auto* field = new DevTextField(label, placeholder, this);
        connect(field, &DevTextField::edited, this, edit(draft));
        row->addWidget(field, stretch);
        m_fields << field;
        return field;
    };
    const auto addSegment = [&](QHBoxLayout* row, const QString& label, const QList<DevChoice>& choices,
                                QString DevWorkspaceState::*draft) {
        auto* segment = new DevSegment(label, choices, this);
        connect(segment, &DevSegment::chosen, this, edit(draft));
        row->addWidget(segment, 1);
        m_segments << segment;
    };

    auto* names = new QHBoxLayout;
    names->setSpacing(10);
    addField(names, QStringLiteral("Name"), QStringLiteral("Client or repo name"), &DevWorkspaceState::projectDraftName,
             1);
    addField(names, QStringLiteral("Slug"), QStringLiteral("client-repo"), &DevWorkspaceState::projectDraftSlug, 1);
    column->addLayout(names);

    auto* groups = new QHBoxLayout;
    groups->setSpacing(10);
    addField(groups, QStringLiteral("Rail Group"), QStringLiteral("Qorv, Clients, Ventures, or custom"),
             &DevWorkspaceState::projectDraftCategory, 0)
        ->setFixedWidth(190);
    addSegment(groups, QStringLiteral("Quick Group"), DevSheetChoices::quickGroups(),
               &DevWorkspaceState::projectDraftCategory);
    column->addLayout(groups);

    auto* goalColumn = new QVBoxLayout;
    goalColumn->setSpacing(6);
    goalColumn->addWidget(DevFormControls::caption(QStringLiteral("Goal"), this));
    QWidget* goalBox = nullptr;
    m_goal = DevFormControls::textEditor(72, this, &goalBox);
    goalBox->setFixedHeight(72);
    goalColumn->addWidget(goalBox);
    column->addLayout(goalColumn);
    connect(m_goal, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_goal->toPlainText();
        if (text != m_controller->state().projectDraftGoal)
            m_controller->updateState([&](DevWorkspaceState& state) { state.projectDraftGoal = text; });
    });

    auto* repoRow = new QHBoxLayout;
    repoRow->setSpacing(8);
    m_repo = new DevTextField(QStringLiteral("Local Repo Folder"), QStringLiteral("~/code/client-repo"), this, true);
    connect(m_repo, &DevTextField::edited, this, edit(&DevWorkspaceState::projectDraftRepoPath));
    m_fields << m_repo;
    repoRow->addWidget(m_repo, 1);
    m_choose = DevCardKit::pill(QStringLiteral("Choose"), QStringLiteral("folder"), false, 32, this);
    repoRow->addWidget(m_choose, 0, Qt::AlignBottom);
    m_scope = DevCardKit::pill(QString(), QStringLiteral("scope"), false, 32, this);
    m_scope->setFixedWidth(32);
    m_scope->setToolTip(QStringLiteral("Use current terminal directory"));
    repoRow->addWidget(m_scope, 0, Qt::AlignBottom);
    column->addLayout(repoRow);
    connect(m_choose, &QAbstractButton::clicked, this,
            [this] { DevProjectEditor(*m_controller).chooseRepoFolder(*m_chooser); });
    connect(m_scope, &QAbstractButton::clicked, this,
            [this] { DevProjectEditor(*m_controller).useCurrentTerminalDirectory(); });

    auto* controlRow = new QHBoxLayout;
    controlRow->setSpacing(10);
    addField(controlRow, QStringLiteral("Control Dir"), QStringLiteral("~/qorv/state/projects/slug"),
             &DevWorkspaceState::projectDraftControlDir, 1);
    auto* priorityColumn = new QVBoxLayout;
    priorityColumn->setSpacing(6);
    priorityColumn->addWidget(DevFormControls::caption(QStringLiteral("Priority"), this));
    m_priority = new QSpinBox(this);
    m_priority->setRange(1, 9);
    m_priority->setFixedSize(92, 32);
    m_priority->setFont(AppFont::mono(12.5, QFont::DemiBold));
    priorityColumn->addWidget(m_priority);
    controlRow->addLayout(priorityColumn);
    column->addLayout(controlRow);
    connect(m_priority, &QSpinBox::valueChanged, this, [this](int value) {
        if (value != m_controller->state().projectDraftPriority)
            m_controller->updateState([&](DevWorkspaceState& state) { state.projectDraftPriority = value; });
    });

    auto* choices = new QHBoxLayout;
    choices->setSpacing(10);
    addSegment(choices, QStringLiteral("Host"), DevSheetChoices::hosts(), &DevWorkspaceState::projectDraftHost);
    addSegment(choices, QStringLiteral("Status"), DevSheetChoices::projectStatuses(),
               &DevWorkspaceState::projectDraftStatus);
    column->addLayout(choices);

    m_error = new MessageBar(this);
    column->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    m_cancel = DevCardKit::pill(QStringLiteral("Cancel"), QString(), false, 32, this);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_save = DevCardKit::pill(QString(), QStringLiteral("checkmark.circle.fill"), true, 32, this);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    connect(m_cancel, &QAbstractButton::clicked, this,
            [this] { m_controller->setSheetPresented(DevWorkspaceSheet::ProjectEditor, false); });
    connect(m_save, &QAbstractButton::clicked, this,
            [this] { m_error->setText(DevProjectEditor(*m_controller).save().error()); });
    connect(m_error, &MessageBar::dismissRequested, this, [this] { m_error->setText(QString()); });

    connect(controller, &DevWorkspaceController::viewChanged, this, &DevProjectSheet::refresh);
    refresh();
}

DevProjectSheet::~DevProjectSheet() = default;

void DevProjectSheet::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    const bool adding = !state.projectEditingId;
    m_title->setText(adding ? QStringLiteral("Add Project") : QStringLiteral("Edit Project"));
    m_badge->setText(DevProjectEditor::hostBadge(state.projectDraftHost));
    m_fields[0]->setText(state.projectDraftName);
    m_fields[1]->setText(state.projectDraftSlug);
    m_fields[2]->setText(state.projectDraftCategory);
    m_repo->setText(state.projectDraftRepoPath);
    m_fields[4]->setText(state.projectDraftControlDir);
    if (m_goal->toPlainText() != state.projectDraftGoal)
        m_goal->setPlainText(state.projectDraftGoal);
    if (m_priority->value() != state.projectDraftPriority)
        m_priority->setValue(state.projectDraftPriority);
    m_segments[0]->setSelection(state.projectDraftCategory);
    m_segments[1]->setSelection(state.projectDraftHost);
    m_segments[2]->setSelection(state.projectDraftStatus);
    m_save->setText(adding ? QStringLiteral("Create Project") : QStringLiteral("Save Project"));
    m_save->setEnabled(DevProjectEditor::canSave(state.projectDraftName));
}

DevTextField* DevProjectSheet::field(const QString& label) const
{
    const QStringList labels { QStringLiteral("Name"), QStringLiteral("Slug"), QStringLiteral("Rail Group"),
                               QStringLiteral("Local Repo Folder"), QStringLiteral("Control Dir") };
    const qsizetype index = labels.indexOf(label);
    return index < 0 ? nullptr : m_fields.at(index);
}

DevSegment* DevProjectSheet::segment(const QString& label) const
{
    const QStringList labels { QStringLiteral("Quick Group"), QStringLiteral("Host"), QStringLiteral("Status") };
    const qsizetype index = labels.indexOf(label);
    return index < 0 ? nullptr : m_segments.at(index);
}

QString DevProjectSheet::title() const
{
    return m_title->text();
}

QString DevProjectSheet::badge() const
{
    return m_badge->text();
}

QString DevProjectSheet::errorText() const
{
    return m_error->text();
}
