#include "web/LoginWallView.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/Spinner.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/WrappingLabel.h"
#include "web/SessionStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The card in the middle: panel fill with a one-pixel border, corner radius 14.
class WallCard final : public QWidget
{
public:
    explicit WallCard(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        painter.setPen(QPen(QorvTheme::border().resolve(appearance), 1));
        painter.setBrush(QorvTheme::panel().resolve(appearance));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};
} // namespace

LoginWallView::LoginWallView(SessionStore* session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("loginWall"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addStretch(1);

    auto* card = new WallCard(this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(40, 40, 40, 40);
    cardLayout->setSpacing(18);
    cardLayout->addWidget(new SymbolLabel(QStringLiteral("link.circle.fill"), QorvTheme::primary(), 56, card), 0,
                          Qt::AlignHCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    auto* title
        = new TextLabel(QStringLiteral("Pavonet"), AppFont::ui(26, QFont::DemiBold), TextLabel::Tone::Foreground, card);
    auto* subtitle
        = new TextLabel(QStringLiteral("Your business, running on this computer \u2014 synced with Qorv web."),
                        AppFont::ui(13), TextLabel::Tone::Muted, card);
    titles->addWidget(title, 0, Qt::AlignHCenter);
    titles->addWidget(subtitle, 0, Qt::AlignHCenter);
    cardLayout->addLayout(titles);

    auto* form = new QVBoxLayout;
    form->setSpacing(10);
    form->setContentsMargins(0, 6, 0, 0);
    m_email = new QLineEdit(card);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_email->setFixedWidth(280);
    m_password = new QLineEdit(card);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setFixedWidth(280);

    m_signIn = new QPushButton(card);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setFixedSize(280, 34);
    auto* buttonRow = new QHBoxLayout(m_signIn);
    buttonRow->setContentsMargins(8, 4, 8, 4);
    buttonRow->setSpacing(8);
    buttonRow->addStretch(1);
    // In the button's text colour, shown while a sign-in runs.
    m_spinner = new Spinner(Qt::white, 2, 14, m_signIn);
    m_signInLabel = new QLabel(m_signIn);
    m_signInLabel->setFont(AppFont::ui(14, QFont::DemiBold));
    m_signInLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttonRow->addWidget(m_spinner);
    buttonRow->addWidget(m_signInLabel);
    buttonRow->addStretch(1);

    // A message can carry an address to open by hand, which must wrap too.
    m_error = new WrappingLabel(QString(), card);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setFont(AppFont::ui(11.5));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignHCenter);

    m_browser = new QPushButton(QStringLiteral("Sign in with browser instead"), card);
    m_browser->setObjectName(QStringLiteral("browserSignIn"));
    m_browser->setFlat(true);
    m_browser->setFont(AppFont::ui(11.5));
    m_browser->setCursor(Qt::PointingHandCursor);

    for (QWidget* widget : std::initializer_list<QWidget*> { m_email, m_password, m_signIn, m_error, m_browser })
        form->addWidget(widget, 0, Qt::AlignHCenter);
    cardLayout->addLayout(form);
    layout->addWidget(card, 0, Qt::AlignHCenter);

    layout->addStretch(1);
    auto* footer = new TextLabel(
        QStringLiteral("Everything runs locally on this computer. Signing in links it to your Qorv workspace."),
        AppFont::ui(11), TextLabel::Tone::Muted, this);
    footer->setAlignment(Qt::AlignCenter);
    footer->setContentsMargins(0, 0, 0, 22);
    layout->addWidget(footer);

    connect(m_password, &QLineEdit::returnPressed, this, &LoginWallView::submit);
    connect(m_signIn, &QPushButton::clicked, this, &LoginWallView::submit);
    connect(m_browser, &QPushButton::clicked, m_session, &SessionStore::startSignIn);
    connect(m_email, &QLineEdit::textChanged, this, &LoginWallView::refresh);
    connect(m_password, &QLineEdit::textChanged, this, &LoginWallView::refresh);
    connect(m_session, &SessionStore::changed, this, &LoginWallView::refresh);
    applyColors();
    refresh();
}

QString LoginWallView::trimBlanks(const QString& text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool LoginWallView::canSubmit() const
{
    return !m_session->busy() && !trimBlanks(m_email->text()).isEmpty() && !m_password->text().isEmpty();
}

void LoginWallView::submit()
{
    if (!canSubmit())
        return;
    m_session->signIn(trimBlanks(m_email->text()), m_password->text());
}

void LoginWallView::refresh()
{
    const bool busy = m_session->busy();
    m_spinner->setVisible(busy);
    m_signInLabel->setText(busy ? QStringLiteral("Signing in\u2026") : QStringLiteral("Sign in"));
    m_signIn->setEnabled(canSubmit());
    m_browser->setEnabled(!busy);
    const QString error = m_session->lastError().value_or(QString());
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    // A wrapping label has no natural width in a centring layout: as wide as the text, up to 380, then it wraps.
    const int width = std::min(380, m_error->fontMetrics().horizontalAdvance(error) + 4);
    m_error->setFixedWidth(width);
    // Its hint is for its preferred width, wider than this: a long message was cut after a few lines.
    m_error->setFixedHeight(m_error->heightForWidth(width));
}

void LoginWallView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void LoginWallView::applyColors()
{
    const Appearance appearance = QorvTheme::appearanceOf(this);
    m_signIn->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 7px; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(QorvTheme::primaryBtn().resolve(appearance).name(), QorvTheme::muted().resolve(appearance).name()));
    m_signInLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(QorvTheme::systemOrange().resolve(appearance).name()));
    m_browser->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }"
                       "QPushButton:disabled { color: %2; }")
            .arg(QorvTheme::primary().resolve(appearance).name(), QorvTheme::muted().resolve(appearance).name()));
}

void LoginWallView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    painter.fillRect(rect(), QorvTheme::background().resolve(appearance));
    QColor wash = QorvTheme::panelSecondary().resolve(appearance);
    wash.setAlphaF(0.35);
    painter.fillRect(rect(), wash);
}
