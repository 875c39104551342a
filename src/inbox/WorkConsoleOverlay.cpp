#include "inbox/WorkConsoleOverlay.h"

#include "inbox/InboxViewButton.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
constexpr qreal cornerRadius = 12;
constexpr int headerHeight = 40;

class Header final : public QWidget
{
public:
    explicit Header(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(headerHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
    }
};
} // namespace

WorkConsoleOverlay::WorkConsoleOverlay(QWidget* parent)
    : QWidget(parent)
    , m_close(new InboxViewButton(QStringLiteral("Inbox")))
    , m_layout(new QVBoxLayout(this))
{
    // The stroke of the rounded frame stays visible around the content.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);

    auto* header = new Header(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolLabel(QStringLiteral("terminal"), QorvTheme::primary(), 13, header));
    row->addWidget(new TextLabel(QStringLiteral("Inbox Work Console"), AppFont::ui(13, QFont::DemiBold),
                                 TextLabel::Tone::Foreground, header));
    auto* subtitle = new TextLabel(QStringLiteral("Conversation automation, drafts, browser QA, and tasks"),
                                   AppFont::ui(11), TextLabel::Tone::Muted, header);
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(subtitle, 1);

    m_close->setSymbol(QStringLiteral("xmark"), 11.5);
    m_close->setTextFont(AppFont::ui(11.5, QFont::DemiBold));
    m_close->setForeground(QorvTheme::foreground());
    m_close->setPadding(QMargins(9, 0, 9, 0));
    m_close->setFixedHeight(28);
    m_close->setToolTip(QStringLiteral("Back to Inbox"));
    connect(m_close, &InboxViewButton::clicked, this, &WorkConsoleOverlay::closeRequested);
    row->addWidget(jexGlassCard(m_close, 7));

    m_layout->addWidget(header);
    m_layout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));
    m_layout->addStretch(1);
}

void WorkConsoleOverlay::setConsole(QWidget* console)
{
    if (m_console) {
        m_layout->removeWidget(m_console);
        m_console->deleteLater();
    } else {
        delete m_layout->takeAt(m_layout->count() - 1);
    }
    m_console = console;
    if (console)
        m_layout->addWidget(console, 1);
    else
        m_layout->addStretch(1);
}

void WorkConsoleOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The header and the console are cut to the rounded frame.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void WorkConsoleOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QorvTheme::border().resolve(appearance), 1));
    painter.setBrush(QorvTheme::background().resolve(appearance));
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
}
