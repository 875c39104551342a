#pragma once

#include <QString>

#include <optional>

// The guesses the create flow makes from what the user typed. Keyword tests are substring tests on lower-cased text.
// Pure.
class WorkCreateRules final
{
public:
    WorkCreateRules() = delete;

    // "money", "external", "credential" or "high" when the kind, title and summary (joined by blanks) name a risky
    // action; none otherwise. The lists are tried in that order.
    static std::optional<QString> riskForCreate(const QString& kind, const QString& title, const QString& summary);
    // A work-item kind guessed from a title: "bug", "handoff", "screen", "finance", "reply", "research", else "task".
    static QString inferredKind(const QString& title);
    // The slug of a new context: lower case, every run of characters other than letters, marks and numbers made one
    // "-", none at either end; "context-<unixSeconds>" when nothing is left.
    static QString normalizedLocalSlug(const QString& title, qint64 unixSeconds);
    // The short subtitle a header action hands to the create form with its title.
    static QString topActionSubtitle(const QString& title);
};
