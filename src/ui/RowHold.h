#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

class QWidget;

// Keeps a list of rows still while the pointer may be about to click one of them. A click that decides a row takes
// the row away or changes its buttons, and a second click a moment later would land on the row that took its place
// or on the new button: while the pointer is over the list's page, a change that would move a row under it (or
// above it) waits. The hold ends when the pointer leaves the page, the page hides, a key is pressed or a few seconds
// pass, and then `release` runs. Used by KeyedRows; GUI thread only.
class RowHold final : public QObject
{
public:
    explicit RowHold(std::function<void()> release);
    ~RowHold() override;

    // Starts following the pointer and the keyboard, once for the application: a list that may be held calls it
    // before its first change.
    static void watchPointer();

    // Whether changing the rows of `list` (`rows`, in order) from the one at `firstChanged` on (`rows.size()` for
    // rows added at the end) would change what the pointer is over: the pointer was used last (not the keyboard), is
    // over the list's page (the scroll area's viewport it is in, else its window) and at or below the top of the
    // first row that changes.
    static bool wouldMoveUnderPointer(const QWidget* list, const QList<QWidget*>& rows, qsizetype firstChanged);

    void start(QWidget* list);
    bool isActive() const { return m_active; }

    // How long a hold lasts at most. Tests shorten it.
    static void setLimit(std::chrono::milliseconds limit);

    // Dims `row` and turns it off until unveil(), with `outcome` (what decided it, if anything) over its end. A row
    // already veiled gets its veil back on top of what it drew since.
    static void veil(QWidget* row, const QString& outcome);
    static void unveil(QWidget* row);
    static bool isVeiled(const QWidget* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();

    std::function<void()> m_release;
    QTimer m_timer;
    QPointer<QWidget> m_page;
    bool m_active = false;
};
