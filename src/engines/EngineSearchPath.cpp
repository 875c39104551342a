#include "engines/EngineSearchPath.h"

#include <QProcessEnvironment>

void extendEngineSearchPath(QProcessEnvironment& environment)
{
    static const QString systemFolders = QStringLiteral("/usr/local/bin:/usr/bin:/bin");
    const QString inherited = environment.value(QStringLiteral("PATH"));
    environment.insert(QStringLiteral("PATH"),
                       inherited.isEmpty() ? systemFolders : inherited + QLatin1Char(':') + systemFolders);
}
