#include "ui/RowButtons.h"

#include "ui/SinglePress.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>

#include <chrono>

namespace {
const char* const outcomeProperty = "rowOutcome";
const char* const clickedProperty = "rowClickedAt";
// Marks a row of a kept list, so a row holding a list of its own does not take its inner rows' clicks for its own.
const char* const rowProperty = "keptRow";
// A click older than this did not make its row go: the write failed or changed nothing, and the row went for
// another reason.
constexpr qint64 outcomeLifeMs = 5000;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class RowButtonFilter final : public QObject
{
public:
    explicit RowButtonFilter(QAbstractButton* button)
        : QObject(button)
        , m_button(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Without its press the button is not down, so the release that follows clicks nothing either. A stepping
        // button counts each press: its rows stay where they are.
        if (event->type() == QEvent::MouseButtonDblClick && !SinglePress::countsEveryPress(m_button))
            return true;
        // Noted before the button handles the release: its click may take the row away at once.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && m_button->isDown()
                && m_button->rect().contains(mouse->position().toPoint()))
                m_button->setProperty(clickedProperty, nowMs());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractButton* m_button;
};

void guardButton(QAbstractButton* button)
{
    // Not findChild: without Q_OBJECT its cast would take any child for the filter.
    for (QObject* child : button->children()) {
        if (dynamic_cast<RowButtonFilter*>(child))
            return;
    }
    new RowButtonFilter(button);
}
} // namespace

void RowButtons::guard(QWidget* row)
{
    if (!row->property(rowProperty).toBool())
        row->setProperty(rowProperty, true);
    if (auto* button = qobject_cast<QAbstractButton*>(row))
        guardButton(button);
    for (QAbstractButton* button : row->findChildren<QAbstractButton*>())
        guardButton(button);
}

void RowButtons::setOutcome(QAbstractButton* button, const QString& outcome)
{
    button->setProperty(outcomeProperty, outcome);
}

QString RowButtons::recentOutcome(const QWidget* row)
{
    QString outcome;
    qint64 latest = nowMs() - outcomeLifeMs;
    for (const QAbstractButton* button : row->findChildren<QAbstractButton*>()) {
        const QWidget* owner = button->parentWidget();
        while (owner != row && !owner->property(rowProperty).toBool())
            owner = owner->parentWidget();
        if (owner != row)
            continue;
        const QString text = button->property(outcomeProperty).toString();
        const qint64 clicked = button->property(clickedProperty).toLongLong();
        if (!text.isEmpty() && clicked > latest) {
            latest = clicked;
            outcome = text;
        }
    }
    return outcome;
}
