#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

// The rows of one list in a box layout, kept in step with a list of records by their ids: a record seen before keeps
// its row (updated only when the record changed), a new one gets a new row, a row whose record is gone is deleted,
// and the rows follow the records' order. A refresh that changes nothing touches no widget. `Row` has
// `const Seed& seed() const` and `void setSeed(const Seed&)`; `Seed` has an `id`.
//
// Holds the layout of a visible parent still while rows are added to it, shown or hidden, and lays it out once at the
// end: Qt lays a visible parent out again, whole, each time a widget in it is shown, so a list that got back a few
// hundred rows (a search cleared) one at a time was laid out a few hundred times. A hidden parent is laid out when it
// shows.
class RowsLaidOutOnce final
{
public:
    explicit RowsLaidOutOnce(const QLayout* layout)
        : m_parent(layout->parentWidget())
        , m_top(m_parent ? m_parent->layout() : nullptr)
        , m_held(m_top && m_top->isEnabled())
    {
        if (m_held)
            m_top->setEnabled(false);
    }
    ~RowsLaidOutOnce()
    {
        if (!m_held)
            return;
        m_top->setEnabled(true);
        if (m_parent->isVisible())
            m_top->activate();
    }
    RowsLaidOutOnce(const RowsLaidOutOnce&) = delete;
    RowsLaidOutOnce& operator=(const RowsLaidOutOnce&) = delete;

private:
    QWidget* m_parent;
    QLayout* m_top;
    bool m_held;
};

// The one way a screen keeps a list of row widgets up to date: never clear and rebuild on a refresh. Lists of rows
// this short (a few hundred at most) are simpler as widgets than as an item view with delegates that draw every kind
// of row by hand.
template<class Seed, class Row> class KeyedRows final
{
public:
    using Make = std::function<Row*(const Seed&)>;

    // The rows go into `layout` from position `first` on; `make` builds a row for a record.
    KeyedRows(QBoxLayout* layout, int first, Make make)
        : m_layout(layout)
        , m_first(first)
        , m_make(std::move(make))
    {
    }

    void sync(const QList<Seed>& seeds)
    {
        const RowsLaidOutOnce once(m_layout);
        place(seeds);
    }

    const QList<Row*>& rows() const { return m_order; }
    QBoxLayout* layout() const { return m_layout; }

private:
    void place(const QList<Seed>& seeds)
    {
        QHash<QString, Row*> kept;
        QList<Row*> ordered;
        ordered.reserve(seeds.size());
        for (const Seed& seed : seeds) {
            // An id is shown once; a repeat of it is left out.
            if (kept.contains(seed.id))
                continue;
            Row* row = m_rows.value(seed.id);
            if (row) {
                if (!(row->seed() == seed))
                    row->setSeed(seed);
            } else {
                row = m_make(seed);
            }
            kept.insert(seed.id, row);
            ordered.append(row);
        }
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
            if (kept.value(it.key()) != it.value()) {
                m_layout->removeWidget(it.value());
                it.value()->hide();
                it.value()->deleteLater();
            }
        }
        const bool listShown = m_layout->parentWidget() && m_layout->parentWidget()->isVisible();
        for (int i = 0; i < ordered.size(); ++i) {
            QLayoutItem* item = m_layout->itemAt(m_first + i);
            if (!item || item->widget() != ordered.at(i)) {
                m_layout->removeWidget(ordered.at(i));
                m_layout->insertWidget(m_first + i, ordered.at(i));
                // A new row of a list off screen shows with its list, at the width the list gives it: shown here,
                // each would lay itself out at once at a width of its own. On screen the layout would show each one
                // on a later turn, laying the whole list out again for every row; here the list waits for the last
                // one (RowsLaidOutOnce).
                Row* row = ordered.at(i);
                if (row->isHidden() && (listShown || row->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                    row->show();
            }
        }
        m_rows = kept;
        m_order = ordered;
    }

    QBoxLayout* m_layout;
    int m_first;
    Make m_make;
    QHash<QString, Row*> m_rows;
    QList<Row*> m_order;
};
