#include "inbox/thread/ThreadDraftPanel.h"

#include "inbox/thread/ThreadAssistantController.h"
#include "ui/AppFont.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ThreadDraftPanel::ThreadDraftPanel(ThreadAssistantController* assistant, QWidget* parent)
    : ThreadAssistantPanel(assistant,
                           { .border = Border::Top,
                             .columnSpacing = 8,
                             .headerSpacing = 6,
                             .textSpacing = 2,
                             .titleSpacing = -1,
                             .headerAlignment = {} },
                           parent)
{
    m_detail->setFont(AppFont::ui(11));
    m_cancel = textButton(QStringLiteral("Cancel"), 11, this);
    m_header->addWidget(m_cancel);
    m_settings = textButton(QStringLiteral("Settings"), 11, this);
    m_header->addWidget(m_settings);
    finishHeader(QStringLiteral("Dismiss draft preview"));

    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(AppFont::ui(12));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_column->addWidget(m_text);

    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    m_accept = textButton(QStringLiteral("Accept"), 11, m_actions);
    m_accept->setFlat(false);
    m_replace = textButton(QStringLiteral("Replace"), 11, m_actions);
    m_undo = textButton(QStringLiteral("Undo"), 11, m_actions);
    actions->addWidget(m_accept);
    actions->addWidget(m_replace);
    actions->addWidget(m_undo);
    actions->addStretch(1);
    auto* note = new QLabel(QStringLiteral("Composer draft only"), m_actions);
    note->setFont(AppFont::ui(10.5));
    note->setForegroundRole(QPalette::PlaceholderText);
    actions->addWidget(note);
    m_column->addWidget(m_actions);

    m_warnings = new QLabel(this);
    m_warnings->setTextFormat(Qt::PlainText);
    m_warnings->setWordWrap(true);
    m_warnings->setFont(AppFont::ui(10.5));
    m_column->addWidget(m_warnings);

    connect(m_cancel, &QPushButton::clicked, m_assistant, &ThreadAssistantController::cancelDraft);
    connect(m_settings, &QPushButton::clicked, m_assistant, &ThreadAssistantController::openSettings);
    connect(m_dismiss, &QToolButton::clicked, m_assistant, &ThreadAssistantController::dismissDraft);
    connect(m_accept, &QPushButton::clicked, m_assistant, [this] { m_assistant->applyDraft(false); });
    connect(m_replace, &QPushButton::clicked, m_assistant, [this] { m_assistant->applyDraft(true); });
    connect(m_undo, &QPushButton::clicked, m_assistant, &ThreadAssistantController::undoDraft);
    connect(m_assistant, &ThreadAssistantController::draftStateChanged, this, &ThreadDraftPanel::refresh);
    // The muted notes and the status icon are resolved colours: drawn again when the appearance switches.
    ThemeTint::follow(this, QStringLiteral("colors"), [this](Appearance) { refresh(); });
}

void ThreadDraftPanel::refresh()
{
    using Phase = ThreadAssistantController::DraftPhase;
    const ThreadAssistantController::DraftState& state = m_assistant->draftState();
    setVisible(state.phase != Phase::Idle);
    if (state.phase == Phase::Idle)
        return;

    const Colors colors = applyColors();
    m_warnings->setPalette(colors.mutedPalette);
    m_cancel->setPalette(colors.mutedPalette);
    m_undo->setPalette(colors.mutedPalette);

    const bool ready = state.phase == Phase::Ready;
    showBusy(state.phase == Phase::Loading);
    m_cancel->setVisible(state.phase == Phase::Loading);
    m_settings->setVisible(state.phase == Phase::MissingModel);
    m_dismiss->setVisible(ready);
    m_note->setVisible(ready);
    m_text->setVisible(ready);
    m_actions->setVisible(ready);
    m_detail->setVisible(state.phase == Phase::MissingModel || state.phase == Phase::Error);
    m_warnings->setVisible(ready && !state.result->responseMetadata.warnings.isEmpty());

    switch (state.phase) {
    case Phase::Idle:
        break;
    case Phase::Loading:
        m_title->setText(state.label);
        break;
    case Phase::MissingModel:
        setStatusIcon("exclamationmark.triangle", colors.primary, 14);
        m_title->setText(QStringLiteral("No assistant available"));
        m_detail->setText(QStringLiteral("This computer has no on-device model. Install Codex CLI to draft. Current "
                                         "backend: ")
                          + state.missingModel.displayName + QLatin1Char('.'));
        break;
    case Phase::Error:
        setStatusIcon("exclamationmark.triangle", colors.muted, 13);
        m_title->setText(QStringLiteral("Draft failed"));
        m_detail->setText(state.error);
        break;
    case Phase::Ready:
        setStatusIcon("wand.and.stars", colors.primary, 11);
        m_title->setText(QStringLiteral("Draft preview"));
        m_note->setText(state.result->operationLabel + QLatin1Char(' ') + state.result->model.displayName);
        m_text->setText(state.result->draft);
        m_undo->setEnabled(m_assistant->canUndo());
        m_warnings->setText(state.result->responseMetadata.warnings.join(QLatin1Char(' ')));
        m_warnings->setMaximumHeight(2 * m_warnings->fontMetrics().lineSpacing() + 2);
        break;
    }
}
