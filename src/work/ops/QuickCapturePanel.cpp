#include "work/ops/QuickCapturePanel.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/SegmentedControl.h"
#include "ui/SymbolLabel.h"
#include "work/kit/WorkText.h"
#include "work/ops/QuickCapture.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>
#include <utility>

namespace {
using namespace Qt::StringLiterals;
} // namespace

QuickCapturePanel::QuickCapturePanel(QuickCapture& capture, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_capture(&capture)
{
    setObjectName(u"quickCapture"_s);
    setWindowTitle(u"Quick Capture"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(QuickCapture::panelWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(new SymbolLabel(u"bolt.fill"_s, QorvTheme::primary(), 12, this));
    header->addWidget(
        new WorkText(u"Quick Capture"_s, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 1, this));
    header->addStretch(1);
    auto* kinds = new SegmentedControl(this);
    kinds->setFixedWidth(150);
    m_task = kinds->addSegment(u"Task"_s, 0);
    m_note = kinds->addSegment(u"Note"_s, 1);
    // A click on a kind leaves the typing where it is; Tab still reaches them.
    for (QAbstractButton* button : { m_task, m_note })
        button->setFocusPolicy(Qt::TabFocus);
    m_task->setChecked(true);
    connect(m_task, &QAbstractButton::clicked, this, [this] { setKind(u"task"_s); });
    connect(m_note, &QAbstractButton::clicked, this, [this] { setKind(u"note"_s); });
    header->addWidget(kinds);
    layout->addLayout(header);

    m_field = new QLineEdit(this);
    m_field->setFont(AppFont::ui(13));
    // A capture is kept whole: the field's default cap would drop the end of a long paste without a word.
    m_field->setMaxLength(std::numeric_limits<int>::max());
    m_field->setPlaceholderText(u"What's on your mind?  ⏎ saves · esc closes"_s);
    connect(m_field, &QLineEdit::returnPressed, this, &QuickCapturePanel::submit);
    layout->addWidget(m_field);
    m_caption = new WorkText({}, AppFont::ui(10.5), QorvTheme::muted(), 1, this);
    layout->addWidget(m_caption);
    m_error = new WorkText({}, AppFont::ui(10.5), QorvTheme::systemRed(), 2, this);
    m_error->hide();
    layout->addWidget(m_error);
    setKind(u"task"_s);

    connect(&capture, &QuickCapture::openChanged, this, &QuickCapturePanel::sync);
    sync(capture.isOpen());
}

QuickCapturePanel::~QuickCapturePanel() = default;

void QuickCapturePanel::setKind(const QString& kind)
{
    m_kind = kind;
    (kind == u"note"_s ? m_note : m_task)->setChecked(true);
    m_caption->setText(u"Saves as an Ops "_s + kind + u" — review anytime in the Work Console."_s);
}

QString QuickCapturePanel::caption() const
{
    return m_caption->text();
}

QString QuickCapturePanel::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

QAbstractButton* QuickCapturePanel::kindButton(const QString& kind) const
{
    return kind == u"note"_s ? m_note : m_task;
}

void QuickCapturePanel::sync(bool open)
{
    if (!open) {
        m_wasActive = false;
        // Only hidden: a close can come from inside the toolkit's handling of this window (a focus change, a key),
        // which must not lose the window under its feet.
        hide();
        return;
    }
    // Every opening gets a new native window: the toolkit may still count the old one as focused, and would then not
    // take the keyboard for it again. The old one is hidden, so nothing is handling it now.
    if (windowHandle())
        destroy();
    // A fresh panel at every opening, unless the last one was closed by another window taking the keyboard: what
    // was typed there comes back.
    if (!std::exchange(m_keepText, false)) {
        m_field->clear();
        setKind(u"task"_s);
    }
    m_error->hide();
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(QuickCapture::panelOrigin(screen->availableGeometry(), size()));
    show();
    raise();
    activateWindow();
    m_field->setFocus();
}

void QuickCapturePanel::submit()
{
    if (!m_capture)
        return;
    const bool blank = m_field->text().trimmed().isEmpty();
    const QRect where = geometry();
    const Result<void> saved = m_capture->save(m_field->text(), m_kind);
    if (saved.ok()) {
        if (!blank) {
            showCaptured();
            m_captured->move(where.center() - m_captured->rect().center());
        }
        return;
    }
    m_error->setText(saved.error());
    m_error->show();
    adjustSize();
}

void QuickCapturePanel::showCaptured()
{
    constexpr int shownMs = 1200;
    if (!m_captured) {
        m_captured = std::make_unique<QLabel>(u"Captured"_s);
        m_captured->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                   | Qt::WindowDoesNotAcceptFocus);
        m_captured->setAttribute(Qt::WA_ShowWithoutActivating);
        m_captured->setObjectName(u"capturedSign"_s);
        m_captured->setFont(AppFont::ui(13, QFont::DemiBold));
        m_captured->setAlignment(Qt::AlignCenter);
        m_captured->setContentsMargins(18, 10, 18, 10);
        m_captured->setAutoFillBackground(true);
        m_captured->setFrameShape(QFrame::Box);
    }
    QPalette palette = m_captured->palette();
    const Appearance appearance = QorvTheme::appearanceOf(this);
    palette.setColor(QPalette::Window, QorvTheme::panel().resolve(appearance));
    palette.setColor(QPalette::WindowText, QorvTheme::foreground().resolve(appearance));
    m_captured->setPalette(palette);
    m_captured->adjustSize();
    m_captured->show();
    QTimer::singleShot(shownMs, m_captured.get(), &QWidget::hide);
}

void QuickCapturePanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_capture) {
        m_capture->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool QuickCapturePanel::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        m_wasActive = true;
    } else if (event->type() == QEvent::WindowDeactivate && m_wasActive && m_capture) {
        // Like a panel of the desktop: it goes when the user turns to another window, after the toolkit has finished
        // the focus change, and keeps its text for the next opening.
        m_wasActive = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_capture || !m_capture->isOpen() || isActiveWindow())
                    return;
                m_keepText = true;
                m_capture->close();
            },
            Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void QuickCapturePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = QorvTheme::appearanceOf(this);
    painter.setPen(QPen(QorvTheme::border().resolve(appearance), 1));
    painter.setBrush(QorvTheme::panel().resolve(appearance));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
