#include "inbox/thread/ThreadSummaryPanel.h"

#include "inbox/thread/ThreadAssistantController.h"
#include "ui/AppFont.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ThreadSummaryPanel::ThreadSummaryPanel(ThreadAssistantController* assistant, QWidget* parent)
    : ThreadAssistantPanel(assistant,
                           { .border = Border::Bottom,
                             .columnSpacing = 4,
                             .headerSpacing = 9,
                             .textSpacing = 1,
                             .titleSpacing = 6,
                             .headerAlignment = Qt::AlignTop },
                           parent)
{
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_citations = new QLabel(this);
    m_citations->setTextFormat(Qt::PlainText);
    m_citations->setWordWrap(true);
    m_citations->setFont(AppFont::ui(10.5));
    m_texts->addWidget(m_citations);

    // Cancel while loading, Settings when no back-end is there.
    m_action = textButton(QString(), 11, this);
    m_action->setFlat(false);
    m_header->addWidget(m_action, 0, Qt::AlignTop);
    finishHeader(QStringLiteral("Dismiss summary"));

    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_assistant->summaryState().phase == ThreadAssistantController::SummaryPhase::Loading)
            m_assistant->cancelSummary();
        else
            m_assistant->openSettings();
    });
    connect(m_dismiss, &QToolButton::clicked, m_assistant, &ThreadAssistantController::dismissSummary);
    connect(m_assistant, &ThreadAssistantController::summaryStateChanged, this, &ThreadSummaryPanel::refresh);
    // The muted notes and the status icon are resolved colours: drawn again when the appearance switches.
    ThemeTint::follow(this, QStringLiteral("colors"), [this](Appearance) { refresh(); });
}

void ThreadSummaryPanel::refresh()
{
    using Phase = ThreadAssistantController::SummaryPhase;
    const ThreadAssistantController::SummaryState& state = m_assistant->summaryState();
    setVisible(state.phase != Phase::Idle);
    if (state.phase == Phase::Idle)
        return;

    const Colors colors = applyColors();
    m_citations->setPalette(colors.mutedPalette);

    showBusy(state.phase == Phase::Loading);
    m_note->setVisible(state.phase == Phase::Ready);
    m_citations->setVisible(state.phase == Phase::Ready);
    m_dismiss->setVisible(state.phase == Phase::Ready);
    m_action->setVisible(state.phase == Phase::Loading || state.phase == Phase::MissingModel);
    m_detail->setFont(AppFont::ui(state.phase == Phase::Ready ? 12 : 11));
    m_detail->setMaximumHeight(QWIDGETSIZE_MAX);

    switch (state.phase) {
    case Phase::Idle:
        break;
    case Phase::Loading:
        m_title->setText(m_assistant->summaryLoadingText());
        m_detail->clear();
        m_detail->hide();
        m_action->setText(QStringLiteral("Cancel"));
        break;
    case Phase::Empty:
        setStatusIcon("text.bubble", colors.muted, 13);
        m_title->setText(QStringLiteral("No local text to summarize"));
        m_detail->setText(QStringLiteral("This thread has no saved text messages yet."));
        break;
    case Phase::MissingModel:
        setStatusIcon("exclamationmark.triangle", colors.primary, 14);
        m_title->setText(QStringLiteral("No assistant available"));
        m_detail->setText(QStringLiteral("This computer has no on-device model. Install Codex CLI to summarize."));
        m_action->setText(QStringLiteral("Settings"));
        break;
    case Phase::Error:
        setStatusIcon("exclamationmark.triangle", colors.muted, 13);
        m_title->setText(QStringLiteral("Summary failed"));
        m_detail->setText(state.error);
        // A failure text is cut after two lines; the summary itself never is.
        m_detail->setMaximumHeight(2 * m_detail->fontMetrics().lineSpacing() + 2);
        break;
    case Phase::Ready:
        setStatusIcon("sparkles", colors.primary, 11);
        m_title->setText(QStringLiteral("Local summary"));
        m_note->setText(state.summary->model.displayName);
        m_detail->setText(state.summary->text);
        m_detail->setPalette(palette());
        m_citations->setText(ThreadAssistantController::citationLine(*state.summary));
        m_citations->setMaximumHeight(2 * m_citations->fontMetrics().lineSpacing() + 2);
        break;
    }
    if (state.phase != Phase::Loading)
        m_detail->show();
}
