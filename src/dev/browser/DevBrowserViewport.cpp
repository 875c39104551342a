#include "dev/browser/DevBrowserViewport.h"

#include "base/OutsideText.h"
#include "browserqa/ChromiumBrowserController.h"
#include "dev/kit/DevButton.h"
#include "ui/AppFont.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/Spinner.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
// The notice's detail wraps past this width.
constexpr int noticeDetailWidth = 460;
} // namespace

DevBrowserViewport::DevBrowserViewport(ChromiumBrowserController* browser, QWidget* parent)
    : QWidget(parent)
    , m_browser(browser)
{
    setMinimumHeight(430);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layers = new QVBoxLayout(this);
    layers->setContentsMargins(10, 10, 10, 10);

    auto* status = new QHBoxLayout;
    DevLook chip;
    chip.font = AppFont::ui(10.5, QFont::DemiBold);
    chip.symbolSize = 10.5;
    chip.fill = ThemeColor::fixed(0x000000);
    chip.fillOpacity = 0.46;
    chip.radius = -1;
    chip.height = 23;
    m_chip = new DevButton(chip, this);
    m_chip->setPassive();
    status->addWidget(m_chip);
    status->addStretch(1);
    m_spinner = new Spinner(QorvTheme::muted().dark(), 2, 16, this);
    status->addWidget(m_spinner);
    layers->addLayout(status);
    layers->addStretch(1);

    m_notice = new QWidget(this);
    auto* notice = new QVBoxLayout(m_notice);
    notice->setContentsMargins(18, 18, 18, 18);
    notice->setSpacing(11);
    notice->addWidget(
        new SymbolLabel(QStringLiteral("globe.badge.chevron.backward"), QorvTheme::primary(), 30, m_notice), 0,
        Qt::AlignHCenter);
    m_noticeTitle = new QLabel(m_notice);
    m_noticeTitle->setFont(AppFont::ui(15, QFont::DemiBold));
    QPalette light = m_noticeTitle->palette();
    light.setColor(QPalette::WindowText, QColor(0xF2F2F5));
    m_noticeTitle->setPalette(light);
    notice->addWidget(m_noticeTitle, 0, Qt::AlignHCenter);
    m_noticeDetail = new TextLabel(QString(), AppFont::ui(11.5), TextLabel::Tone::Muted, m_notice);
    // The viewport is dark in both appearances: the theme's muted grey would be dark on dark in the light one, and the
    // detail is where a failure says why.
    QPalette muted = m_noticeDetail->palette();
    muted.setColor(QPalette::PlaceholderText, QColor(0xA1A1AA));
    m_noticeDetail->setPalette(muted);
    m_noticeDetail->setAlignment(Qt::AlignCenter);
    m_noticeDetail->setWordWrap(true);
    notice->addWidget(m_noticeDetail, 0, Qt::AlignHCenter);
    m_open = new PillButton(QStringLiteral("Open Chromium"), PillButton::primaryColors(), m_notice);
    m_open->setSymbol(QStringLiteral("globe"));
    m_open->setHeight(32);
    notice->addWidget(m_open, 0, Qt::AlignHCenter);
    connect(m_open, &QAbstractButton::clicked, this, &DevBrowserViewport::openRequested);
    layers->addWidget(m_notice, 0, Qt::AlignCenter);
    layers->addStretch(1);

    if (m_browser) {
        for (auto signal :
             { &ChromiumBrowserController::frameImageChanged, &ChromiumBrowserController::statusChanged,
               &ChromiumBrowserController::isRunningChanged, &ChromiumBrowserController::isConnectingChanged,
               &ChromiumBrowserController::lastErrorChanged })
            connect(m_browser, signal, this, [this] { m_browserChanged.request(); });
    }
    refresh();
}

void DevBrowserViewport::refresh()
{
    const bool hasFrame = m_browser && !m_browser->frameImage().isNull();
    const bool running = m_browser && m_browser->isRunning();
    const bool connecting = m_browser && m_browser->isConnecting();
    // A start that failed and a page that was lost say why where the page was, not only in the log; over the last
    // frame of a lost page too.
    const QString status = m_browser ? m_browser->status() : QString();
    const bool failed = status == QLatin1String("failed");
    const QString failure = m_browser && !running && !connecting && (failed || status == QLatin1String("disconnected"))
        ? OutsideText::line(m_browser->lastError())
        : QString();
    m_notice->setVisible(!hasFrame || !failure.isEmpty());
    if (!m_notice->isHidden()) {
        const bool found = m_browser && m_browser->chromePath().has_value();
        m_noticeTitle->setText(!failure.isEmpty() ? (failed ? QStringLiteral("Opening Chromium failed")
                                                            : QStringLiteral("Chromium disconnected"))
                                   : found        ? QStringLiteral("Open an in-app Chromium session")
                                                  : QStringLiteral("Install Google Chrome or Chromium"));
        m_noticeDetail->setText(
            !failure.isEmpty() ? failure
                : found        ? QStringLiteral("This uses an isolated Chrome profile and streams the live Chromium "
                                                       "page into Pavonet.")
                        : QStringLiteral("Pavonet will not use WebKit here. A Chromium executable is required."));
        // Centred, a wrapping label gets its size hint, whose height was measured at another width than it is
        // given, and loses its last line: it takes the width of its text, up to its maximum, and the height of the
        // lines at that width.
        const int width = std::min(noticeDetailWidth,
                                   QFontMetrics(m_noticeDetail->font()).horizontalAdvance(m_noticeDetail->text()) + 1);
        m_noticeDetail->setFixedSize(width, m_noticeDetail->heightForWidth(width));
        const bool openable = found && !connecting;
        // Disabled with the focus, the button would hand the keyboard on to the next control: the viewport keeps it
        // meanwhile and gives it back, so the user is where they pressed, with the failure read out there.
        if (!openable && m_open->hasFocus()) {
            m_holdsOpenFocus = true;
            setFocus(Qt::OtherFocusReason);
        }
        m_open->setAccessibleDescription(failure);
        m_open->setEnabled(openable);
        if (openable && std::exchange(m_holdsOpenFocus, false) && hasFocus())
            m_open->setFocus(Qt::OtherFocusReason);
    } else {
        m_holdsOpenFocus = false;
    }
    DevLook chip = m_chip->look();
    chip.symbol = running ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    chip.content = running ? QorvTheme::primary() : QorvTheme::muted();
    m_chip->setText(running ? QStringLiteral("Chromium")
                            : (m_browser ? m_browser->status() : QStringLiteral("not started")));
    m_chip->setLook(chip);
    m_chip->setToolTip(failure);
    m_spinner->setVisible(connecting);
    update();
}

QString DevBrowserViewport::noticeTitle() const
{
    return m_noticeTitle->text();
}

QString DevBrowserViewport::noticeDetail() const
{
    return m_noticeDetail->text();
}

bool DevBrowserViewport::noticeShown() const
{
    return !m_notice->isHidden();
}

QString DevBrowserViewport::chipText() const
{
    return m_chip->text();
}

bool DevBrowserViewport::chipShowsItsWord() const
{
    return m_chip->width() >= m_chip->sizeHint().width();
}

bool DevBrowserViewport::spinnerShown() const
{
    return !m_spinner->isHidden();
}

QRectF DevBrowserViewport::frameRect() const
{
    if (!m_browser || m_browser->frameImage().isNull())
        return {};
    QSizeF size = m_browser->frameImage().size();
    // The page's own size when the browser reports it, so the picture and a forwarded click agree.
    if (!m_browser->viewportSize().isEmpty())
        size = m_browser->viewportSize();
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void DevBrowserViewport::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(8, 9, 11));
    painter.drawRoundedRect(box, 7, 7);
    if (m_browser && !m_browser->frameImage().isNull()) {
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(frameRect(), m_browser->frameImage());
        // The notice over the last frame of a lost page stays readable on a light page.
        if (!m_notice->isHidden())
            painter.fillRect(rect(), QColor(8, 9, 11, 215));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QorvTheme::border().resolve(QorvTheme::appearanceOf(this)), 1));
    painter.drawRoundedRect(box, 7, 7);
}

void DevBrowserViewport::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // the click is sent when the button is released
}

void DevBrowserViewport::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_browser)
        return;
    m_browser->clickBrowser(event->position(), QSizeF(width(), height()));
}
