#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// One dictation language and whether its recogniser model is installed. The first entry of every list is the
// "system" entry, which follows the desktop's language.
struct DictationLocaleChoice
{
    static inline const QString systemId = QStringLiteral("system");

    QString id;
    std::optional<QLocale> locale;
    QString displayName;
    bool isSystemDefault = false;
    bool isInstalled = false;

    bool operator==(const DictationLocaleChoice&) const = default;
};
