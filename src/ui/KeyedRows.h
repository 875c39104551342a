#pragma once

#include "ui/FocusChain.h"
#include "ui/RowButtons.h"
#include "ui/RowHold.h"

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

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
//
// A list never moves a row under a pointer that may be about to click (RowHold): while a change would, a row whose
// record left stays in its place, dimmed and off, new rows and a new order wait, and only rows whose records changed
// are updated, until the pointer leaves the list's page or a few seconds pass. The buttons in the rows act once per
// double click (RowButtons). Every list gets both; none has to ask.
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
        RowHold::watchPointer();
    }
    // The hold calls back into this object.
    KeyedRows(const KeyedRows&) = delete;
    KeyedRows& operator=(const KeyedRows&) = delete;

    void sync(const QList<Seed>& seeds)
    {
        const RowsLaidOutOnce once(m_layout);
        if (!isHolding()) {
            const qsizetype changed = firstChanged(seeds);
            if (changed < 0 || !RowHold::wouldMoveUnderPointer(m_layout->parentWidget(), widgets(), changed)) {
                place(seeds);
                return;
            }
            if (!m_hold)
                m_hold = std::make_unique<RowHold>([this] { release(); });
            m_hold->start(m_layout->parentWidget());
        }
        m_held = seeds;
        keepPlaces(seeds);
    }

    // The rows shown, in order; while held, also those waiting in their places for the pointer to leave.
    const QList<Row*>& rows() const { return m_order; }
    QBoxLayout* layout() const { return m_layout; }
    bool isHolding() const { return m_hold && m_hold->isActive(); }
    // Runs after held rows took their new places, for the screen to update what it shows around them (an empty
    // list's text, counts).
    void setAfterHold(std::function<void()> afterHold) { m_afterHold = std::move(afterHold); }

private:
    QList<QWidget*> widgets() const
    {
        QList<QWidget*> list;
        list.reserve(m_order.size());
        for (Row* row : m_order)
            list.append(row);
        return list;
    }

    // The position of the first row that would not stay as the user saw it, or -1: a row that goes, comes or moves,
    // or one that changed right after a click in it decided it (its buttons now do something else).
    qsizetype firstChanged(const QList<Seed>& seeds) const
    {
        QSet<QString> seen;
        qsizetype position = 0;
        for (const Seed& seed : seeds) {
            if (seen.contains(seed.id))
                continue;
            seen.insert(seed.id);
            if (position >= m_order.size())
                return position;
            const Row* row = m_order.at(position);
            if (row->seed().id != seed.id || (!(row->seed() == seed) && !RowButtons::recentOutcome(row).isEmpty()))
                return position;
            ++position;
        }
        return position < m_order.size() ? position : -1;
    }

    // Updates the rows whose records are still there and dims those whose records left; adds and moves nothing. A row
    // that a click just decided is dimmed too, with its new record.
    void keepPlaces(const QList<Seed>& seeds)
    {
        bool redrawn = false;
        QHash<QString, const Seed*> byId;
        for (const Seed& seed : seeds) {
            if (!byId.contains(seed.id))
                byId.insert(seed.id, &seed);
        }
        for (Row* row : std::as_const(m_order)) {
            const QString id = row->seed().id;
            const Seed* seed = byId.value(id);
            if (!seed) {
                if (!m_gone.contains(id)) {
                    RowHold::veil(row, RowButtons::recentOutcome(row));
                    m_gone.insert(id);
                }
                continue;
            }
            if (m_gone.remove(id))
                RowHold::unveil(row);
            if (row->seed() == *seed)
                continue;
            const bool decided = !RowButtons::recentOutcome(row).isEmpty();
            row->setSeed(*seed);
            RowButtons::guard(row);
            redrawn = true;
            // The row shows its new status itself. A row drawn anew under a veil gets it back on top.
            if (decided || RowHold::isVeiled(row))
                RowHold::veil(row, QString());
        }
        if (redrawn)
            FocusChain::followLayout(m_layout->parentWidget());
    }

    void release()
    {
        {
            const RowsLaidOutOnce once(m_layout);
            for (Row* row : std::as_const(m_order))
                RowHold::unveil(row);
            m_gone.clear();
            const QList<Seed> seeds = std::move(m_held);
            m_held.clear();
            place(seeds);
        }
        if (m_afterHold)
            m_afterHold();
    }

    void place(const QList<Seed>& seeds)
    {
        QHash<QString, Row*> kept;
        QList<Row*> ordered;
        ordered.reserve(seeds.size());
        // Rows made, drawn again or moved: the Tab order follows them.
        bool touched = false;
        for (const Seed& seed : seeds) {
            // An id is shown once; a repeat of it is left out.
            if (kept.contains(seed.id))
                continue;
            Row* row = m_rows.value(seed.id);
            if (row) {
                if (!(row->seed() == seed)) {
                    row->setSeed(seed);
                    RowButtons::guard(row);
                    touched = true;
                }
            } else {
                row = m_make(seed);
                RowButtons::guard(row);
                touched = true;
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
                touched = true;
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
        // Qt keeps a widget's place in the Tab order where it was made: a row made or drawn again after its list
        // came last, and one moved up or down kept its old place.
        if (touched)
            FocusChain::followLayout(m_layout->parentWidget());
    }

    QBoxLayout* m_layout;
    int m_first;
    Make m_make;
    QHash<QString, Row*> m_rows;
    QList<Row*> m_order;
    QList<Seed> m_held;
    QSet<QString> m_gone;
    std::function<void()> m_afterHold;
    // Made when a list is first held.
    std::unique_ptr<RowHold> m_hold;
};
