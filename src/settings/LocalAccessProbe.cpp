#include "settings/LocalAccessProbe.h"

#include "base/Graphemes.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
QString unavailableText(LocalAccessProbe::App app)
{
    switch (app) {
    case LocalAccessProbe::App::Messages:
        return QStringLiteral("Not available on Linux — iMessage/SMS history is not kept on this computer");
    default:
        return QStringLiteral("Not available on Linux — no scripting bridge to other apps");
    }
}

// vCard files directly in the folder and one level down (one subfolder per address book); hidden ones skipped.
int countCards(const QString& folder)
{
    int count = 0;
    QDirIterator it(folder, { QStringLiteral("*.vcf") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QDir(folder).relativeFilePath(path).count(QLatin1Char('/')) <= 1)
            ++count;
    }
    return count;
}
} // namespace

QList<LocalAccessProbe::App> LocalAccessProbe::apps()
{
    return { App::Mail, App::Reminders, App::Contacts, App::Notes, App::Messages };
}

QString LocalAccessProbe::name(App app)
{
    switch (app) {
    case App::Mail:
        return QStringLiteral("Mail");
    case App::Reminders:
        return QStringLiteral("Reminders");
    case App::Contacts:
        return QStringLiteral("Contacts");
    case App::Notes:
        return QStringLiteral("Notes");
    case App::Messages:
        return QStringLiteral("Messages");
    }
    return {};
}

QString LocalAccessProbe::sub(App app)
{
    if (app == App::Contacts)
        return QStringLiteral("Search your address book (vCard folder)");
    return unavailableText(app);
}

QString LocalAccessProbe::buttonTitle(App app, bool connected)
{
    if (app == App::Messages)
        return QStringLiteral("Open settings");
    return connected ? QStringLiteral("Recheck") : QStringLiteral("Connect");
}

LocalAccessProbe::Outcome LocalAccessProbe::probe(App app, const QString& contactsFolder)
{
    if (app != App::Contacts)
        return { false, unavailableText(app) };
    const QFileInfo folder(contactsFolder);
    if (!folder.isDir())
        return { false,
                 QStringLiteral("No address book at ") + contactsFolder
                     + QStringLiteral(" — Pavonet reads vCard files there") };
    if (!folder.isReadable() || !folder.isExecutable())
        return { false, QStringLiteral("Cannot read ") + contactsFolder + QStringLiteral(" — check its permissions") };
    const int cards = countCards(contactsFolder);
    QString shown = QDir::cleanPath(contactsFolder);
    if (const QString home = QDir::homePath(); shown.startsWith(home + QLatin1Char('/')))
        shown = QLatin1Char('~') + shown.mid(home.size());
    const QString output
        = QString::number(cards) + (cards == 1 ? QStringLiteral(" vCard in ") : QStringLiteral(" vCards in ")) + shown;
    return { true, QStringLiteral("Connected · ") + Graphemes::left(output, detailOutputChars) };
}
