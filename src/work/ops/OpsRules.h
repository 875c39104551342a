#pragma once

#include <QString>
#include <QStringList>

// The small rules of the Ops home and finance screens: which statuses are closed, the slug of a new process, the
// status ladder of a work item, the money format and the finance keywords.
class OpsRules final
{
public:
    OpsRules() = delete;

    // "done", "closed", "complete", "completed", "cancelled" or "canceled" after lower-casing (not trimmed).
    static bool isClosedWorkStatus(const QString& status);
    static const QStringList& closedWorkStatuses();
    // Lower-cased; every character that is not a letter, mark or digit becomes "-", runs collapse, none at the ends;
    // "ops-" and `nowSeconds` when nothing is left.
    static QString normalizedSlug(const QString& text, qint64 nowSeconds);
    // The status one click moves an item to: open/todo/new (or none) -> in_progress -> review -> done.
    static QString nextStatus(const QString& status);
    // The button that moves an item to `next`: "Start", "Review" or "Done".
    static QString advanceLabel(const QString& next);
    // "$1.5M", "$1k", "$999", "$-5000".
    static QString money(qint64 amount);
    // The words that mark money matters, found inside other words in any letter case ("payroll").
    static const QStringList& financeKeywords();
};
