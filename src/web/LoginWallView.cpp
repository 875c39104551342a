#include "web/LoginWallView.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "web/SessionStore.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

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
    layout->addWidget(card, 0, Qt::AlignHCenter);

    layout->addStretch(1);
    auto* footer = new TextLabel(
        QStringLiteral("Everything runs locally on this computer. Signing in links it to your Qorv workspace."),
        AppFont::ui(11), TextLabel::Tone::Muted, this);
    footer->setAlignment(Qt::AlignCenter);
    footer->setContentsMargins(0, 0, 0, 22);
    layout->addWidget(footer);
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
