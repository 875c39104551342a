#include "dev/sheets/DevOpsSheet.h"

#include "base/OutsideText.h"
#include "dev/assistant/DevAssistant.h"
#include "dev/kit/DevCardKit.h"
#include "dev/kit/DevFormControls.h"
#include "dev/sheets/DevOpsSheets.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

DevOpsSheet::DevOpsSheet(Kind kind, DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_controller(controller)
{
    const bool ask = kind == Kind::Ask;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    QWidget* header = DevFormControls::header(ask ? QStringLiteral("Create Ask") : QStringLiteral("Create Order"),
                                              QString(), ask ? QStringLiteral("ask") : QStringLiteral("message"), this);
    m_subtitle = header->findChild<ClampedText*>(QStringLiteral("subtitle"));
    column->addWidget(header);

    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(6);
    textColumn->addWidget(DevFormControls::caption(ask ? QStringLiteral("Question") : QStringLiteral("Order"), this));
    QWidget* box = nullptr;
    m_editor = DevFormControls::textEditor(ask ? 96 : 112, this, &box);
    textColumn->addWidget(box);
    column->addLayout(textColumn);
    QString DevWorkspaceState::*text = ask ? &DevWorkspaceState::askDraftQuestion : &DevWorkspaceState::orderDraftBody;
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this, text] {
        const QString typed = m_editor->toPlainText();
        if (typed != m_controller->state().*text)
            m_controller->updateState([&](DevWorkspaceState& state) { state.*text = typed; });
    });

    const auto addSegment
        = [&](const QString& label, const QList<DevChoice>& choices, QString DevWorkspaceState::*draft) {
              auto* segment = new DevSegment(label, choices, this);
              connect(segment, &DevSegment::chosen, this, [this, draft](const QString& value) {
                  m_controller->updateState([&](DevWorkspaceState& state) { state.*draft = value; });
              });
              column->addWidget(segment);
              m_segments << segment;
          };
    if (ask) {
        addSegment(QStringLiteral("Target"), DevSheetChoices::askTargets(), &DevWorkspaceState::askDraftTarget);
        addSegment(QStringLiteral("Urgency"), DevSheetChoices::askUrgencies(), &DevWorkspaceState::askDraftUrgency);
    } else {
        addSegment(QStringLiteral("Target"), DevSheetChoices::orderTargets(), &DevWorkspaceState::orderDraftTarget);
    }

    m_error = new ClampedText(QString(), AppFont::ui(11.5), QorvTheme::systemOrange(), 0, this);
    column->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    m_cancel = DevCardKit::pill(QStringLiteral("Cancel"), QString(), false, 32, this);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_save = DevCardKit::pill(ask ? QStringLiteral("Save Ask") : QStringLiteral("Save Order"),
                              QStringLiteral("checkmark.circle.fill"), true, 32, this);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    const DevWorkspaceSheet sheet = ask ? DevWorkspaceSheet::OpsAsk : DevWorkspaceSheet::OpsOrder;
    connect(m_cancel, &QAbstractButton::clicked, this,
            [this, sheet] { m_controller->setSheetPresented(sheet, false); });
    connect(m_save, &QAbstractButton::clicked, this, [this, ask] {
        DevOpsSheets sheets(*m_controller);
        if (ask)
            sheets.saveAsk(
                [controller = m_controller](const OpsAskRow& row) { DevAssistant(*controller).answerOpsAsk(row); });
        else
            sheets.saveOrder();
    });

    const auto changed = [this] { m_changed.request(); };
    connect(controller, &DevWorkspaceController::viewChanged, this, changed);
    connect(controller, &DevWorkspaceController::selectionChanged, this, changed);
    connect(controller, &DevWorkspaceController::listsChanged, this, changed);
    refresh();
}

void DevOpsSheet::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    const bool ask = m_kind == Kind::Ask;
    const OpsProjectRow* project = m_controller->selectedProject();
    m_subtitle->setText(project ? OutsideText::line(project->name) : QStringLiteral("No project selected"));
    const QString& text = ask ? state.askDraftQuestion : state.orderDraftBody;
    if (m_editor->toPlainText() != text)
        m_editor->setPlainText(text);
    const std::optional<QString>& error = ask ? state.askDraftError : state.orderDraftError;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error && !error->isEmpty());
    if (ask) {
        m_segments[0]->setSelection(state.askDraftTarget);
        m_segments[1]->setSelection(state.askDraftUrgency);
        m_save->setText(state.askDraftBusy ? QStringLiteral("Saving") : QStringLiteral("Save Ask"));
        m_save->setSymbol(state.askDraftBusy ? QStringLiteral("hourglass") : QStringLiteral("checkmark.circle.fill"));
        m_save->setEnabled(DevOpsSheets::canSaveAsk(project, state.askDraftBusy, state.askDraftQuestion));
        m_cancel->setEnabled(!state.askDraftBusy);
    } else {
        m_segments[0]->setSelection(state.orderDraftTarget);
        m_save->setEnabled(DevOpsSheets::canSaveOrder(project, state.orderDraftBody));
    }
}

DevSegment* DevOpsSheet::segment(const QString& label) const
{
    if (label == QLatin1String("Urgency"))
        return m_segments.value(1);
    return label == QLatin1String("Target") ? m_segments.value(0) : nullptr;
}

QString DevOpsSheet::subtitle() const
{
    return m_subtitle->text();
}

QString DevOpsSheet::errorText() const
{
    return m_error->text();
}
