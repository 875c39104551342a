#include "ui/ClickArea.h"

#include "ui/ArrowRows.h"
#include "ui/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {
class ClickAreaAccessible final : public QAccessibleWidget
{
public:
    explicit ClickAreaAccessible(ClickArea* area)
        : QAccessibleWidget(area, QAccessible::Button)
    {
        addControllingSignal(QStringLiteral("destroyed()"));
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* area = static_cast<const ClickArea*>(widget());
        if (t == QAccessible::Name) {
            if (!area->accessibleName().isEmpty())
                return area->accessibleName();
            return area->toolTip().isEmpty() ? area->shownText() : area->toolTip();
        }
        return QAccessibleWidget::text(t);
    }

    // A row of a list that is one Tab stop takes the focus from the arrows, though not from Tab.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->property(ArrowRows::rowProperty).toBool()) {
            state.focusable = true;
            state.focused = widget()->hasFocus();
        }
        return state;
    }

    QStringList actionNames() const override { return { pressAction() }; }

    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QCoreApplication::sendEvent(widget(), &press);
        }
    }
};

QAccessibleInterface* clickAreaAccessible(const QString&, QObject* object)
{
    // The class has no meta-object of its own, so its name never comes; the object tells.
    if (auto* area = dynamic_cast<ClickArea*>(object))
        return new ClickAreaAccessible(area);
    return nullptr;
}
} // namespace

ClickArea::ClickArea(std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_action(std::move(action))
{
    static const bool installed = [] {
        QAccessible::installFactory(clickAreaAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it and a click leaves the focus where it was, as for the panel's other buttons.
    setFocusPolicy(Qt::TabFocus);
}

QString ClickArea::shownText() const
{
    QStringList texts;
    for (const QLabel* label : findChildren<QLabel*>()) {
        if (!label->isHidden() && !label->text().trimmed().isEmpty())
            texts << label->text().trimmed();
    }
    return texts.join(QStringLiteral(", "));
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()) && m_action)
        m_action();
}

void ClickArea::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat() && m_action)
            m_action();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ClickArea::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void ClickArea::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ClickArea::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    FocusRing::paint(painter, this, QRectF(rect()), 8);
}
