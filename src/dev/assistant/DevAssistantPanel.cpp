#include "dev/assistant/DevAssistantPanel.h"

#include "AI/LocalAIAvailability.h"
#include "dev/assistant/DevAssistant.h"
#include "dev/inspector/DevInspectorKit.h"
#include "dev/kit/DevButton.h"
#include "dev/kit/DevCardKit.h"
#include "dev/terminal/DevTerminalRecords.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "terminal/JexTerminalSession.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace DevAssistantPanelParts {
DevLook targetLook(WorkAssistantTarget target, bool selected)
{
    DevLook look;
    look.symbol = workAssistantTargetSymbol(target);
    look.symbolSize = 12;
    look.font = AppFont::ui(12, selected ? QFont::DemiBold : QFont::Normal);
    look.content = selected ? QorvTheme::background() : QorvTheme::foreground();
    look.fill = selected ? QorvTheme::foreground() : QorvTheme::panelSecondary();
    look.stroke = selected ? std::nullopt : std::optional<ThemeColor>(QorvTheme::border());
    look.paddingX = 10;
    look.height = 30;
    return look;
}

PillButton* pill(const QString& text, const QString& symbol, bool primary, QWidget* parent)
{
    auto* button = new PillButton(text, primary ? PillButton::primaryColors() : PillButton::secondaryColors(), parent);
    button->setSymbol(symbol);
    button->setHeight(30);
    return button;
}

// The readiness of on-device voice work as the signal shows it: the first stop condition's name, else the ready
// sentence.
QString voiceSignal(const LocalAIAvailabilitySnapshot& snapshot)
{
    if (snapshot.stopCondition)
        return LocalAIAvailability::rawValue(*snapshot.stopCondition).replace(QLatin1Char('_'), QLatin1Char(' '));
    return snapshot.statusText();
}
} // namespace DevAssistantPanelParts

using namespace DevAssistantPanelParts;

DevAssistantPanel::DevAssistantPanel(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_signals = new QGridLayout;
    m_signals->setSpacing(8);
    const QStringList labels = { QStringLiteral("Context"), QStringLiteral("Terminal"), QStringLiteral("Transcript"),
                                 QStringLiteral("Voice") };
    for (int i = 0; i < labels.size(); ++i) {
        QWidget* tile = DevCardKit::browserSignal(labels.at(i), QString(), this);
        m_signalValues << tile->findChildren<ClampedText*>().last();
        m_signals->addWidget(tile, i / 3, i % 3);
    }
    for (int c = 0; c < 3; ++c)
        m_signals->setColumnStretch(c, 1);
    column->addLayout(m_signals);

    column->addWidget(
        new TextLabel(QStringLiteral("Prompt"), AppFont::ui(12, QFont::DemiBold), TextLabel::Tone::Foreground, this));
    m_prompt = new QPlainTextEdit(this);
    m_prompt->setMinimumHeight(92);
    m_prompt->setFont(AppFont::ui(12.5));
    m_prompt->setPlaceholderText(QStringLiteral("Ask the assistant about this project"));
    m_prompt->setTabChangesFocus(true);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_prompt->toPlainText();
        if (text != m_controller->state().assistantPrompt)
            m_controller->updateState([&](DevWorkspaceState& s) { s.assistantPrompt = text; });
    });
    column->addWidget(m_prompt);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    for (WorkAssistantTarget target : allWorkAssistantTargets()) {
        auto* button = new DevButton(targetLook(target, false), this);
        button->setText(workAssistantTargetRawValue(target));
        connect(button, &QAbstractButton::clicked, this, [this, target] {
            m_controller->updateState([&](DevWorkspaceState& s) { s.assistantTarget = target; });
        });
        m_targets << button;
        actions->addWidget(button);
    }
    m_context = pill(QStringLiteral("Context"), QStringLiteral("doc.on.doc"), false, this);
    connect(m_context, &QAbstractButton::clicked, this, [this] {
        const QString packet = DevAssistant(*m_controller).contextPacket(QString());
        m_controller->updateState([&](DevWorkspaceState& s) { s.assistantPrompt = packet; });
    });
    actions->addWidget(m_context);
    m_start = pill(QStringLiteral("Start"), QStringLiteral("play.fill"), true, this);
    connect(m_start, &QAbstractButton::clicked, this, [this] { DevAssistant(*m_controller).launch(); });
    actions->addWidget(m_start);
    actions->addStretch(1);
    column->addLayout(actions);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setFont(AppFont::ui(11.5));
    ThemeTint::setColor(m_error, QPalette::WindowText, QorvTheme::systemRed());
    m_error->hide();
    column->addWidget(m_error);

    auto* packetRows = DevInspectorKit::rows(this);
    m_contextRows = static_cast<QVBoxLayout*>(packetRows->layout());
    column->addWidget(DevInspectorKit::section(QStringLiteral("Context Packet"), packetRows, this));

    auto* recent = DevInspectorKit::rows(this);
    m_preview = new TextLabel(QString(), AppFont::mono(10.8), TextLabel::Tone::Muted, recent);
    m_preview->setWordWrap(true);
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    recent->layout()->addWidget(m_preview);
    auto* recordRow = new QHBoxLayout;
    recordRow->setContentsMargins(0, 8, 0, 0);
    recordRow->setSpacing(8);
    const auto addRecordButton
        = [&](const QString& text, const QString& symbol, bool primary, Result<void> (DevTerminalRecords::*action)()) {
              PillButton* button = pill(text, symbol, primary, recent);
              connect(button, &QAbstractButton::clicked, this, [this, action] {
                  DevTerminalRecords records(*m_controller);
                  showOutcome((records.*action)().error());
              });
              m_transcriptButtons << button;
              recordRow->addWidget(button);
          };
    addRecordButton(QStringLiteral("Save Memory"), QStringLiteral("brain"), false,
                    &DevTerminalRecords::saveTerminalTranscriptMemory);
    addRecordButton(QStringLiteral("Bug From Terminal"), QStringLiteral("ladybug"), true,
                    &DevTerminalRecords::createTerminalBug);
    addRecordButton(QStringLiteral("Task From Terminal"), QStringLiteral("checklist"), false,
                    &DevTerminalRecords::createTerminalTask);
    recordRow->addStretch(1);
    static_cast<QVBoxLayout*>(recent->layout())->addLayout(recordRow);
    column->addWidget(DevInspectorKit::section(QStringLiteral("Recent Terminal"), recent, this));

    auto* voice = DevInspectorKit::rows(this);
    QWidget* voiceRow = DevInspectorKit::keyValue(QStringLiteral("Voice"), QString(), voice);
    m_voice = voiceRow->findChildren<ClampedText*>().last();
    voice->layout()->addWidget(voiceRow);
    voice->layout()->addWidget(
        DevInspectorKit::keyValue(QStringLiteral("Prompt input"), QStringLiteral("system dictation-ready"), voice));
    voice->layout()->addWidget(DevInspectorKit::keyValue(QStringLiteral("Next"),
                                                         QStringLiteral("inline recorder + transcript attach"), voice));
    column->addWidget(DevInspectorKit::section(QStringLiteral("Voice"), voice, this));

    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(0);
    connect(&m_coalesce, &QTimer::timeout, this, &DevAssistantPanel::refresh);
    for (auto signal : { &DevWorkspaceController::viewChanged, &DevWorkspaceController::selectionChanged,
                         &DevWorkspaceController::sessionsChanged, &DevWorkspaceController::devRowsChanged,
                         &DevWorkspaceController::listsChanged })
        connect(controller, signal, this, &DevAssistantPanel::scheduleRefresh);
    // The machine's readiness is probed once per refresh of the workspace, not at every keystroke in the prompt.
    connect(controller, &DevWorkspaceController::refreshed, this, [this] {
        m_readiness = LocalAIAvailability::snapshot(false);
        scheduleRefresh();
    });
    m_readiness = LocalAIAvailability::snapshot(false);
    refresh();
}

void DevAssistantPanel::scheduleRefresh()
{
    if (!m_coalesce.isActive())
        m_coalesce.start();
}

void DevAssistantPanel::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    const DevAssistant assistant(*m_controller);
    const OpsProjectRow* project = m_controller->selectedProject();
    JexTerminalSession* session = m_controller->filingLocalSession();
    const QString area = workConsoleAreaLabel(m_controller->context().area);
    const LocalAIAvailabilitySnapshot& readiness = m_readiness;
    const QStringList values = {
        project ? project->slug : area.toLower(),
        session ? session->title() : QStringLiteral("new session"),
        session ? QStringLiteral("capturing") : QStringLiteral("none"),
        voiceSignal(readiness),
    };
    for (int i = 0; i < values.size(); ++i) {
        m_signalValues.at(i)->setText(values.at(i));
        m_signalValues.at(i)->setToolTip(values.at(i));
    }

    if (m_prompt->toPlainText() != state.assistantPrompt)
        m_prompt->setPlainText(state.assistantPrompt);
    const QList<WorkAssistantTarget>& targets = allWorkAssistantTargets();
    for (qsizetype i = 0; i < targets.size(); ++i)
        m_targets.at(i)->setLook(targetLook(targets.at(i), targets.at(i) == state.assistantTarget));

    const QList<std::pair<QString, QString>> context = assistant.contextRows();
    if (!m_contextRowsHolder || context != m_shownContext) {
        QWidget* holder = DevInspectorKit::rows(this);
        for (const auto& [label, value] : context)
            holder->layout()->addWidget(DevInspectorKit::keyValue(label, value, holder));
        if (m_contextRowsHolder) {
            m_contextRows->replaceWidget(m_contextRowsHolder, holder);
            delete m_contextRowsHolder;
        } else {
            m_contextRows->addWidget(holder);
        }
        m_contextRowsHolder = holder;
        m_shownContext = context;
    }

    const QString preview = assistant.transcriptPreview();
    m_preview->setText(preview.isEmpty()
                           ? QStringLiteral("Open or select a terminal to capture recent output for the assistant.")
                           : preview);
    for (PillButton* button : std::as_const(m_transcriptButtons))
        button->setEnabled(!preview.isEmpty());
    m_voice->setText(readiness.statusText());
}

void DevAssistantPanel::showOutcome(const QString& error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

QString DevAssistantPanel::signalText(int index) const
{
    return m_signalValues.value(index) ? m_signalValues.at(index)->text() : QString();
}

QString DevAssistantPanel::previewText() const
{
    return m_preview->text();
}

QString DevAssistantPanel::errorText() const
{
    return m_error->isVisible() ? m_error->text() : QString();
}
