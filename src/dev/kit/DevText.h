#pragma once

#include <QString>

// Small text rules the developer workspace's panels share.
class DevText final
{
public:
    DevText() = delete;

    // The slug of a new or edited project: trimmed, lower-cased, letters and digits of any script kept, every run of
    // other characters one "-", no "-" at either end; "project-" and the Unix seconds `nowSecs` when nothing is left.
    static QString normalizedProjectSlug(const QString& text, qint64 nowSecs);
    static QString normalizedProjectSlug(const QString& text);
    // A folder for display: the home folder as "~", and of four components or more the first, "...", and the last
    // two ("~/.../c/d"; "/opt/a/b/c" gives "opt/.../b/c").
    static QString compactPathLabel(const QString& path);
    // The title of a new shell: "<prefix>-<label lower-cased, spaces as '-'>-<number>".
    static QString sessionTitle(const QString& prefix, const QString& label, int number);
};
