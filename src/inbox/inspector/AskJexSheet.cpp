#include "inbox/inspector/AskJexSheet.h"

#include "AI/AskJexController.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

AskJexSheet::AskJexSheet(AskJexController* controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
{
    m_controller->setParent(this);
    setModal(true);
    setWindowTitle(QStringLiteral("Ask Jex"));
    setFixedWidth(sheetWidth);
    // The panel colour under the whole sheet, following the appearance through the palette's Base role.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QColor muted = QorvTheme::muted().resolve(appearance);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    auto* icon = new QLabel(this);
    icon->setPixmap(
        Icon::pixmap(QStringLiteral("sparkles"), 16, QorvTheme::primary().resolve(appearance), devicePixelRatioF()));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = new QLabel(m_controller->title(), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(AppFont::ui(14, QFont::DemiBold));
    titles->addWidget(title);
    // Naming the backend searches the PATH: once for the sheet, not at every keystroke.
    m_subtitle = new TextLabel(m_controller->subtitle(), AppFont::ui(11), TextLabel::Tone::Muted, this);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setIcon(Icon::icon(QStringLiteral("xmark.circle.fill"), muted, 16));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(14, 14, 14, 14);
    content->setSpacing(10);
    auto* questionRow = new QHBoxLayout;
    questionRow->setSpacing(8);
    m_question = new QLineEdit(this);
    m_question->setPlaceholderText(QStringLiteral("e.g. What did we agree on? What's the next step?"));
    questionRow->addWidget(m_question, 1);
    m_ask = new QPushButton(QStringLiteral("Ask"), this);
    m_ask->setDefault(true);
    questionRow->addWidget(m_ask);
    content->addLayout(questionRow);
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(6);
    content->addWidget(m_busy);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(AppFont::ui(11.5));
    ThemeTint::setColor(m_error, QPalette::WindowText, QorvTheme::systemOrange());
    content->addWidget(m_error);
    m_answerArea = new QScrollArea(this);
    m_answerArea->setWidgetResizable(true);
    m_answerArea->setMinimumHeight(120);
    m_answerArea->setMaximumHeight(300);
    m_answerArea->setFrameShape(QFrame::NoFrame);
    m_answer = new QLabel;
    m_answer->setTextFormat(Qt::PlainText);
    m_answer->setWordWrap(true);
    m_answer->setFont(AppFont::ui(12.5));
    m_answer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_answer->setContentsMargins(10, 10, 10, 10);
    m_answerArea->setWidget(m_answer);
    content->addWidget(m_answerArea);
    column->addLayout(content);

    connect(m_question, &QLineEdit::textChanged, m_controller, &AskJexController::setQuestion);
    connect(m_question, &QLineEdit::returnPressed, m_controller, &AskJexController::ask);
    connect(m_ask, &QPushButton::clicked, m_controller, &AskJexController::ask);
    connect(m_controller, &AskJexController::changed, this, &AskJexSheet::refresh);
    refresh();
    m_question->setFocus();
}

void AskJexSheet::refresh()
{
    m_ask->setText(m_controller->busy() ? QStringLiteral("Thinking\u2026") : QStringLiteral("Ask"));
    m_ask->setEnabled(m_controller->canAsk());
    m_busy->setVisible(m_controller->busy());
    m_error->setVisible(m_controller->error().has_value());
    m_error->setText(m_controller->error().value_or(QString()));
    m_answerArea->setVisible(m_controller->answer().has_value());
    m_answer->setText(m_controller->answer().value_or(QString()));
}
