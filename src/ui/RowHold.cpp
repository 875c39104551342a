#include "ui/RowHold.h"

#include "ui/QorvTheme.h"
#include "ui/StatusPill.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

namespace {
using namespace Qt::StringLiterals;

std::chrono::milliseconds holdLimit { 3000 };

// Where the pointer was last, and whether it or the keyboard was used last. A list that changes as the user types
// (a search) is not held: the pointer resting over it is not about to click.
class PointerWatch final : public QObject
{
public:
    static PointerWatch* instance()
    {
        static QPointer<PointerWatch> watch;
        if (!watch && qApp)
            watch = new PointerWatch(qApp);
        return watch;
    }

    QPointF position() const { return m_position; }
    bool pointerUsedLast() const { return m_pointerLast; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            m_position = static_cast<QMouseEvent*>(event)->globalPosition();
            m_pointerLast = true;
            break;
        case QEvent::Enter:
            m_position = static_cast<QEnterEvent*>(event)->globalPosition();
            break;
        case QEvent::Wheel:
            m_position = static_cast<QWheelEvent*>(event)->globalPosition();
            m_pointerLast = true;
            break;
        case QEvent::KeyPress:
            m_pointerLast = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit PointerWatch(QObject* parent)
        : QObject(parent)
    {
        parent->installEventFilter(this);
    }

    QPointF m_position;
    bool m_pointerLast = false;
};

// What moves when a list's rows move: the scroll area's page the list is in, else its window.
QWidget* pageOf(const QWidget* list)
{
    for (const QWidget* widget = list; widget; widget = widget->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
        if (area && area->viewport() == widget)
            return const_cast<QWidget*>(widget);
    }
    return list->window();
}

// The wash over a row that waits in its place after it left its list, with the outcome that made it leave.
class RowVeil final : public QWidget
{
public:
    RowVeil(QWidget* row, const QString& outcome, bool rowWasEnabled)
        : QWidget(row)
        , m_rowWasEnabled(rowWasEnabled)
    {
        setObjectName(u"rowVeil"_s);
        // Only a wash: the row under it is off, so a click on it reaches nothing.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (!outcome.isEmpty())
            m_outcome = new StatusPill(outcome, this);
        row->installEventFilter(this);
        fit(row->size());
        raise();
        show();
    }

    bool rowWasEnabled() const { return m_rowWasEnabled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            fit(static_cast<QResizeEvent*>(event)->size());
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor wash = QorvTheme::background().resolve(QorvTheme::appearanceOf(this));
        painter.fillRect(rect(), withOpacity(wash, 0.6));
        // The outcome sits over the row's own buttons: none of their text shows through its tint.
        if (m_outcome) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(wash);
            const QRectF backing = QRectF(m_outcome->geometry()).adjusted(-4, -3, 4, 3);
            painter.drawRoundedRect(backing, backing.height() / 2, backing.height() / 2);
        }
    }

private:
    void fit(const QSize& size)
    {
        setGeometry(QRect(QPoint(), size));
        if (m_outcome) {
            const QSize pill = m_outcome->sizeHint();
            m_outcome->setGeometry(QRect(
                QPoint(std::max(0, size.width() - pill.width() - 12), (size.height() - pill.height()) / 2), pill));
        }
    }

    bool m_rowWasEnabled;
    StatusPill* m_outcome = nullptr;
};

RowVeil* veilOf(const QWidget* row)
{
    // Not findChild: without Q_OBJECT its cast would take any child widget for a veil.
    for (QObject* child : row->children()) {
        if (auto* veil = dynamic_cast<RowVeil*>(child))
            return veil;
    }
    return nullptr;
}
} // namespace

RowHold::RowHold(std::function<void()> release)
    : m_release(std::move(release))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RowHold::finish);
}

RowHold::~RowHold() = default;

void RowHold::watchPointer()
{
    PointerWatch::instance();
}

bool RowHold::wouldMoveUnderPointer(const QWidget* list, const QList<QWidget*>& rows, qsizetype firstChanged)
{
    const PointerWatch* watch = PointerWatch::instance();
    if (!watch || !watch->pointerUsedLast() || !list->isVisible() || !pageOf(list)->underMouse())
        return false;
    const qreal y = list->mapFromGlobal(watch->position()).y();
    // The first changed row that takes room, else the end of the rows before it.
    for (qsizetype i = firstChanged; i < rows.size(); ++i) {
        if (!rows.at(i)->isHidden())
            return y >= rows.at(i)->geometry().top();
    }
    for (qsizetype i = std::min(firstChanged, rows.size()) - 1; i >= 0; --i) {
        if (!rows.at(i)->isHidden())
            return y > rows.at(i)->geometry().bottom();
    }
    return y >= 0;
}

void RowHold::start(QWidget* list)
{
    if (m_active)
        return;
    m_active = true;
    m_page = pageOf(list);
    // Seen here rather than on the page: a key press goes to the focused widget, wherever it is.
    qApp->installEventFilter(this);
    m_timer.start(holdLimit);
}

void RowHold::setLimit(std::chrono::milliseconds limit)
{
    holdLimit = limit;
}

bool RowHold::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || (watched == m_page && (type == QEvent::Leave || type == QEvent::Hide)))
        finish();
    return false;
}

void RowHold::finish()
{
    if (!m_active)
        return;
    m_active = false;
    m_timer.stop();
    qApp->removeEventFilter(this);
    m_release();
}

void RowHold::veil(QWidget* row, const QString& outcome)
{
    // A row drawn again under its veil puts the veil back on top.
    if (RowVeil* veil = veilOf(row)) {
        veil->raise();
        return;
    }
    const bool wasEnabled = !row->testAttribute(Qt::WA_Disabled);
    new RowVeil(row, outcome, wasEnabled);
    row->setEnabled(false);
}

void RowHold::unveil(QWidget* row)
{
    RowVeil* veil = veilOf(row);
    if (!veil)
        return;
    if (veil->rowWasEnabled())
        row->setEnabled(true);
    delete veil;
}

bool RowHold::isVeiled(const QWidget* row)
{
    return veilOf(row);
}
