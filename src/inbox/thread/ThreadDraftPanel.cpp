#include "inbox/thread/ThreadDraftPanel.h"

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

namespace {

QPushButton* textButton(const QString& text, qreal size, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(AppFont::ui(size, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

ThreadDraftPanel::ThreadDraftPanel(ThreadAssistantController* assistant, QWidget* parent)
    : QWidget(parent)
    , m_assistant(assistant)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 9, 14, 9);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    m_icon = new QLabel(this);
    header->addWidget(m_icon);
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setFixedSize(16, 6);
    m_busy->setTextVisible(false);
    header->addWidget(m_busy);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_meta = new QLabel(this);
    m_meta->setTextFormat(Qt::PlainText);
    m_meta->setFont(AppFont::ui(10.5));
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_meta);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setFont(AppFont::ui(11));
    titles->addWidget(m_detail);
    header->addLayout(titles, 1);
    m_cancel = textButton(QStringLiteral("Cancel"), 11, this);
    header->addWidget(m_cancel);
    m_settings = textButton(QStringLiteral("Settings"), 11, this);
    header->addWidget(m_settings);
    m_dismiss = new QToolButton(this);
    m_dismiss->setAutoRaise(true);
    m_dismiss->setToolTip(QStringLiteral("Dismiss draft preview"));
    header->addWidget(m_dismiss);
    column->addLayout(header);

    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(AppFont::ui(12));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_text);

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
    column->addWidget(m_actions);

    m_warnings = new QLabel(this);
    m_warnings->setTextFormat(Qt::PlainText);
    m_warnings->setWordWrap(true);
    m_warnings->setFont(AppFont::ui(10.5));
    column->addWidget(m_warnings);

    connect(m_cancel, &QPushButton::clicked, m_assistant, &ThreadAssistantController::cancelDraft);
    connect(m_settings, &QPushButton::clicked, m_assistant, &ThreadAssistantController::openSettings);
    connect(m_dismiss, &QToolButton::clicked, m_assistant, &ThreadAssistantController::dismissDraft);
    connect(m_accept, &QPushButton::clicked, m_assistant, [this] { m_assistant->applyDraft(false); });
    connect(m_replace, &QPushButton::clicked, m_assistant, [this] { m_assistant->applyDraft(true); });
    connect(m_undo, &QPushButton::clicked, m_assistant, &ThreadAssistantController::undoDraft);
    connect(m_assistant, &ThreadAssistantController::draftStateChanged, this, &ThreadDraftPanel::refresh);
    refresh();
}

void ThreadDraftPanel::refresh()
{
    using Phase = ThreadAssistantController::DraftPhase;
    const ThreadAssistantController::DraftState& state = m_assistant->draftState();
    setVisible(state.phase != Phase::Idle);
    if (state.phase == Phase::Idle)
        return;

    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QColor muted = QorvTheme::muted().resolve(appearance);
    const QColor primary = QorvTheme::primary().resolve(appearance);
    QPalette mutedPalette = palette();
    mutedPalette.setColor(QPalette::WindowText, muted);
    mutedPalette.setColor(QPalette::ButtonText, muted);
    m_meta->setPalette(mutedPalette);
    m_detail->setPalette(mutedPalette);
    m_warnings->setPalette(mutedPalette);
    m_cancel->setPalette(mutedPalette);
    m_undo->setPalette(mutedPalette);
    m_dismiss->setIcon(Icon::icon(QStringLiteral("xmark"), muted, 10));

    const bool ready = state.phase == Phase::Ready;
    m_busy->setVisible(state.phase == Phase::Loading);
    m_icon->setVisible(state.phase != Phase::Loading);
    m_cancel->setVisible(state.phase == Phase::Loading);
    m_settings->setVisible(state.phase == Phase::MissingModel);
    m_dismiss->setVisible(ready);
    m_meta->setVisible(ready);
    m_text->setVisible(ready);
    m_actions->setVisible(ready);
    m_detail->setVisible(state.phase == Phase::MissingModel || state.phase == Phase::Error);
    m_warnings->setVisible(ready && !state.result->responseMetadata.warnings.isEmpty());
    m_title->setFont(AppFont::ui(state.phase == Phase::Loading ? 11.5 : 12,
                                 state.phase == Phase::Loading ? QFont::Normal : QFont::DemiBold));

    const auto icon = [&](const char* symbol, const QColor& color, int size) {
        m_icon->setPixmap(Icon::pixmap(QLatin1String(symbol), size, color, devicePixelRatioF()));
    };
    switch (state.phase) {
    case Phase::Idle:
        break;
    case Phase::Loading:
        m_title->setText(state.label);
        break;
    case Phase::MissingModel:
        icon("exclamationmark.triangle", primary, 14);
        m_title->setText(QStringLiteral("The on-device model or Codex CLI unavailable"));
        m_detail->setText(QStringLiteral("Enable the on-device model or install Codex CLI. Current backend: ")
                          + state.missingModel.displayName + QLatin1Char('.'));
        break;
    case Phase::Error:
        icon("exclamationmark.triangle", muted, 13);
        m_title->setText(QStringLiteral("Draft failed"));
        m_detail->setText(state.error);
        break;
    case Phase::Ready:
        icon("wand.and.stars", primary, 11);
        m_title->setText(QStringLiteral("Draft preview"));
        m_meta->setText(state.result->operationLabel + QLatin1Char(' ') + state.result->model.displayName);
        m_text->setText(state.result->draft);
        m_undo->setEnabled(m_assistant->canUndo());
        m_warnings->setText(state.result->responseMetadata.warnings.join(QLatin1Char(' ')));
        m_warnings->setMaximumHeight(2 * m_warnings->fontMetrics().lineSpacing() + 2);
        break;
    }
}

void ThreadDraftPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    painter.fillRect(rect(), QorvTheme::panel().resolve(appearance));
    painter.fillRect(QRect(0, 0, width(), 1), QorvTheme::border().resolve(appearance));
}
