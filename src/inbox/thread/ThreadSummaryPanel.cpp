#include "inbox/thread/ThreadSummaryPanel.h"

#include "inbox/thread/ThreadAssistantController.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ThreadSummaryPanel::ThreadSummaryPanel(ThreadAssistantController* assistant, QWidget* parent)
    : QWidget(parent)
    , m_assistant(assistant)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 9, 14, 9);
    outer->setSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(9);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setFixedSize(16, 6);
    m_busy->setTextVisible(false);
    row->addWidget(m_busy);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_model = new QLabel(this);
    m_model->setTextFormat(Qt::PlainText);
    m_model->setFont(AppFont::ui(10.5));
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_model);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(m_detail);
    m_citations = new QLabel(this);
    m_citations->setTextFormat(Qt::PlainText);
    m_citations->setWordWrap(true);
    m_citations->setFont(AppFont::ui(10.5));
    texts->addWidget(m_citations);
    row->addLayout(texts, 1);

    m_action = new QPushButton(this);
    m_action->setFont(AppFont::ui(11, QFont::Medium));
    m_action->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_action, 0, Qt::AlignTop);
    m_dismiss = new QToolButton(this);
    m_dismiss->setAutoRaise(true);
    m_dismiss->setToolTip(QStringLiteral("Dismiss summary"));
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    outer->addLayout(row);

    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_assistant->summaryState().phase == ThreadAssistantController::SummaryPhase::Loading)
            m_assistant->cancelSummary();
        else
            m_assistant->openSettings();
    });
    connect(m_dismiss, &QToolButton::clicked, m_assistant, &ThreadAssistantController::dismissSummary);
    connect(m_assistant, &ThreadAssistantController::summaryStateChanged, this, &ThreadSummaryPanel::refresh);
    refresh();
}

void ThreadSummaryPanel::refresh()
{
    using Phase = ThreadAssistantController::SummaryPhase;
    const ThreadAssistantController::SummaryState& state = m_assistant->summaryState();
    setVisible(state.phase != Phase::Idle);
    if (state.phase == Phase::Idle)
        return;

    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QColor muted = QorvTheme::muted().resolve(appearance);
    const QColor primary = QorvTheme::primary().resolve(appearance);
    QPalette mutedPalette = palette();
    mutedPalette.setColor(QPalette::WindowText, muted);
    m_model->setPalette(mutedPalette);
    m_detail->setPalette(mutedPalette);
    m_citations->setPalette(mutedPalette);

    m_busy->setVisible(state.phase == Phase::Loading);
    m_icon->setVisible(state.phase != Phase::Loading);
    m_model->setVisible(state.phase == Phase::Ready);
    m_citations->setVisible(state.phase == Phase::Ready);
    m_dismiss->setVisible(state.phase == Phase::Ready);
    m_action->setVisible(state.phase == Phase::Loading || state.phase == Phase::MissingModel);
    m_title->setFont(AppFont::ui(state.phase == Phase::Loading ? 11.5 : 12, QFont::DemiBold));
    m_detail->setFont(AppFont::ui(state.phase == Phase::Ready ? 12 : 11));
    m_detail->setMaximumHeight(QWIDGETSIZE_MAX);
    m_dismiss->setIcon(Icon::icon(QStringLiteral("xmark"), muted, 10));

    const auto icon = [&](const char* symbol, const QColor& color, int size) {
        m_icon->setPixmap(Icon::pixmap(QLatin1String(symbol), size, color, devicePixelRatioF()));
    };
    switch (state.phase) {
    case Phase::Idle:
        break;
    case Phase::Loading:
        m_title->setText(ThreadAssistantController::summaryLoadingText());
        m_title->setFont(AppFont::ui(11.5));
        m_detail->clear();
        m_detail->hide();
        m_action->setText(QStringLiteral("Cancel"));
        break;
    case Phase::Empty:
        icon("text.bubble", muted, 13);
        m_title->setText(QStringLiteral("No local text to summarize"));
        m_detail->setText(QStringLiteral("This thread has no saved text messages yet."));
        break;
    case Phase::MissingModel:
        icon("exclamationmark.triangle", primary, 14);
        m_title->setText(QStringLiteral("The on-device model or Codex CLI unavailable"));
        m_detail->setText(QStringLiteral("Enable the on-device model in system settings or install Codex CLI."));
        m_action->setText(QStringLiteral("Settings"));
        break;
    case Phase::Error:
        icon("exclamationmark.triangle", muted, 13);
        m_title->setText(QStringLiteral("Summary failed"));
        m_detail->setText(state.error);
        // A failure text is cut after two lines; the summary itself never is.
        m_detail->setMaximumHeight(2 * m_detail->fontMetrics().lineSpacing() + 2);
        break;
    case Phase::Ready:
        icon("sparkles", primary, 11);
        m_title->setText(QStringLiteral("Local summary"));
        m_model->setText(state.summary->model.displayName);
        m_detail->setText(state.summary->text);
        m_detail->setPalette(palette());
        m_citations->setText(ThreadAssistantController::citationLine(*state.summary));
        m_citations->setMaximumHeight(2 * m_citations->fontMetrics().lineSpacing() + 2);
        break;
    }
    if (state.phase != Phase::Loading)
        m_detail->show();
}

void ThreadSummaryPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    painter.fillRect(rect(), QorvTheme::panel().resolve(appearance));
    painter.fillRect(QRect(0, height() - 1, width(), 1), QorvTheme::border().resolve(appearance));
}
