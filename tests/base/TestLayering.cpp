#include "TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLibraryInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

// The folders of src/ as layers, bottom to top. A file includes from its own folder and from the rows before its
// own; folders of one row do not include each other.
enum Layer { Base, Platform, Db, Services, Ui, Screens, App };
struct LayerRow
{
    QString name;
    QStringList folders;
};
const QList<LayerRow> layers = {
    { u"base"_s, { u"base"_s } },
    { u"platform"_s, { u"platform"_s } },
    { u"db"_s, { u"db"_s } },
    { u"services"_s,
      { u"system"_s, u"terminal"_s, u"engines"_s, u"AI"_s, u"speech"_s, u"calendar"_s, u"web"_s, u"browserqa"_s } },
    { u"ui"_s, { u"ui"_s } },
    { u"screens"_s, { u"inbox"_s, u"settings"_s, u"menubar"_s, u"hub"_s, u"work"_s, u"dev"_s } },
    { u"app"_s, { u"app"_s } },
};

// The services build on each other in this order: this computer's processes and memory, the local terminal (which
// needs only the platform), the assistant answers and the readiness gate, speech (which asks the gate), the calendar
// and call recording (transcripts and summaries), the engines (assistant requests, call proposals among the
// approvals), the web workspace (its session secret in the engines' keychain), browser QA. A service includes only
// services before its own.
const QStringList serviceOrder
    = { u"system"_s, u"terminal"_s, u"AI"_s, u"speech"_s, u"calendar"_s, u"engines"_s, u"web"_s, u"browserqa"_s };

// Includes that break the rules today and that work in progress removes: a file and the include it may keep for now.
// Delete an entry when its include goes (the real-tree check warns about entries that no longer match).
const QList<std::pair<QString, QString>> allowedForNow = {};

int layerOf(const QString& folder)
{
    for (int layer = 0; layer < layers.size(); ++layer) {
        if (layers.at(layer).folders.contains(folder))
            return layer;
    }
    return -1;
}

// "inbox (screens)", or just "db" where the folder is its own layer.
QString folderAndLayer(const QString& folder, int layer)
{
    const QString& name = layers.at(layer).name;
    return name == folder ? folder : u"%1 (%2)"_s.arg(folder, name);
}

struct Include
{
    QString file; // from the tree's root: src/db/LocalDB.cpp
    int line = 0;
    QString path; // as written between the quotes or brackets
    bool angled = false;
};

struct Violation
{
    QString file;
    int line = 0;
    QString include; // empty for SQL text
    QString why;
    bool angled = false;
    QString sql = QString(); // the statement's start, for SQL text

    QString text() const
    {
        if (include.isEmpty())
            return u"%1:%2: \"%3\": %4"_s.arg(file).arg(line).arg(sql, why);
        const QString written = angled ? u"<%1>"_s.arg(include) : u"\"%1\""_s.arg(include);
        return u"%1:%2: #include %3: %4"_s.arg(file).arg(line).arg(written, why);
    }
};

QList<Include> readIncludes(const QString& root)
{
    static const QRegularExpression includeLine(uR"(^\s*#\s*include\s*([<"])([^">]+)[">])"_s);
    QList<Include> includes;
    QDirIterator it(root + u"/src"_s, { u"*.h"_s, u"*.cpp"_s }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qWarning("TestLayering: cannot read %s", qPrintable(path));
            continue;
        }
        const QString relative = QDir(root).relativeFilePath(path);
        int number = 0;
        while (!file.atEnd()) {
            ++number;
            const auto match = includeLine.match(QString::fromUtf8(file.readLine()));
            if (match.hasMatch())
                includes.append({ relative, number, match.captured(2), match.captured(1) == u"<"_s });
        }
    }
    return includes;
}

// The files that the CMakeLists under src/ add to each library, as paths from the tree's root.
struct TargetFiles
{
    QSet<QString> core;
    QSet<QString> gui;
};

TargetFiles readTargets(const QString& root)
{
    static const QRegularExpression comment(u"#[^\n]*"_s);
    static const QRegularExpression block(uR"(target_sources\s*\(\s*(pavonet_core|pavonet_gui)\b([^)]*)\))"_s);
    static const QRegularExpression space(u"\\s+"_s);
    TargetFiles targets;
    QDirIterator it(root + u"/src"_s, { u"CMakeLists.txt"_s }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString folder = QDir(root).relativeFilePath(QFileInfo(path).path());
        QString text = QString::fromUtf8(file.readAll()).remove(comment);
        text.replace(u"${CMAKE_CURRENT_SOURCE_DIR}/"_s, QString());
        for (auto match = block.globalMatch(text); match.hasNext();) {
            const auto found = match.next();
            QSet<QString>& files = found.captured(1) == u"pavonet_core"_s ? targets.core : targets.gui;
            for (const QString& name : found.captured(2).split(space, Qt::SkipEmptyParts)) {
                if (name == u"PRIVATE"_s || name == u"PUBLIC"_s || name == u"INTERFACE"_s || name.contains(u'$'))
                    continue;
                files.insert(QDir::cleanPath(folder + u'/' + name));
            }
        }
    }
    return targets;
}

// Every include of our own headers that goes against the layers: upwards, sideways into another folder of the same
// layer (a service only into the services before it), from the design kit into services or screens, or into a folder
// that is in no layer.
QList<Violation> layerViolations(const QList<Include>& includes, const TargetFiles& targets)
{
    QList<Violation> violations;
    for (const Include& include : includes) {
        if (include.angled)
            continue;
        const QString own = include.file.section(u'/', 1, 1);
        int ownLayer = layerOf(own);
        if (ownLayer < 0) {
            violations.append({ include.file, include.line, include.path, u"src/%1/ is in no layer"_s.arg(own) });
            continue;
        }
        // A widget that sits in a service folder (the sign-in wall in web/) follows the screens' rules.
        if (ownLayer == Services && targets.gui.contains(include.file))
            ownLayer = Screens;
        if (!include.path.contains(u'/'))
            continue; // generated files (moc, ui_) beside the source
        const QString folder = include.path.section(u'/', 0, 0);
        if (folder == own)
            continue;
        const int layer = layerOf(folder);
        QString why;
        if (layer < 0)
            why = u"not a path from src/ into a layer folder"_s;
        else if (ownLayer == Ui && layer >= Services)
            why = u"the design kit includes nothing from %1"_s.arg(layers.at(layer).name);
        else if (layer > ownLayer)
            why = u"%1 is above %2"_s.arg(folderAndLayer(folder, layer), folderAndLayer(own, ownLayer));
        else if (layer == Services && ownLayer == Services) {
            if (serviceOrder.indexOf(folder) > serviceOrder.indexOf(own))
                why = u"%1 comes after %2 among the services"_s.arg(folder, own);
        } else if (layer == ownLayer)
            why = u"%1 and %2 are separate folders of one layer (%3)"_s.arg(own, folder, layers.at(layer).name);
        if (!why.isEmpty())
            violations.append({ include.file, include.line, include.path, why });
    }
    return violations;
}

// What a pavonet_core file must not include: the Qt modules that need a display (QtGui and every *Widgets module)
// with every header in their folders, as the installed Qt has them.
struct GuiHeaders
{
    QSet<QString> modules;
    QSet<QString> headers;
};

GuiHeaders installedGuiHeaders(const QString& qtHeaders)
{
    GuiHeaders gui;
    const QDir top(qtHeaders);
    for (const QString& module : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (module != u"QtGui"_s && !module.endsWith(u"Widgets"_s))
            continue;
        gui.modules.insert(module);
        for (const QString& header : QDir(top.filePath(module)).entryList(QDir::Files))
            gui.headers.insert(header);
    }
    return gui;
}

// QtGui's image files need no display and work under a QCoreApplication: browser QA decodes its screencast
// frames and writes its screenshots with them in pavonet_core.
const QSet<QString> displayFreeGuiHeaders = { u"QImage"_s, u"QImageReader"_s, u"QImageWriter"_s };

// Every include in a pavonet_core file of a Qt GUI or widget header, or of one of our pavonet_gui files.
QList<Violation> coreGuiViolations(const QList<Include>& includes, const TargetFiles& targets, const GuiHeaders& gui)
{
    QList<Violation> violations;
    for (const Include& include : includes) {
        if (!targets.core.contains(include.file))
            continue;
        if (include.angled && displayFreeGuiHeaders.contains(include.path))
            continue;
        if (include.angled
            && (gui.modules.contains(include.path.section(u'/', 0, 0)) || gui.headers.contains(include.path)))
            violations.append(
                { include.file, include.line, include.path, u"pavonet_core includes a GUI header"_s, true });
        else if (!include.angled && targets.gui.contains(u"src/"_s + include.path))
            violations.append(
                { include.file, include.line, include.path, u"pavonet_core includes a file of pavonet_gui"_s });
    }
    return violations;
}

// A string literal of a source file: adjacent literals ("SELECT id " "FROM t") are one, as the compiler joins them.
struct Literal
{
    int line = 0; // where it starts
    QString text;
};

// The string literals of C++ source, comments and character literals left out; raw strings are read to their
// delimiter. Escapes are kept as written: the check looks for words, not for what an escape means.
QList<Literal> stringLiterals(const QString& source)
{
    static const QStringList stringPrefixes = { u"u"_s, u"U"_s, u"L"_s, u"u8"_s };
    static const QStringList rawPrefixes = { u"R"_s, u"uR"_s, u"UR"_s, u"LR"_s, u"u8R"_s };
    QList<Literal> literals;
    int line = 1;
    bool joinable = false; // only blanks and comments since the last literal ended
    const qsizetype size = source.size();
    const auto linesIn
        = [&](qsizetype from, qsizetype to) { return int(QStringView(source).mid(from, to - from).count(u'\n')); };
    const auto append = [&](const QString& text) {
        if (!joinable || literals.isEmpty())
            literals.append({ line, QString() });
        literals.last().text += text;
        joinable = true;
    };
    for (qsizetype i = 0; i < size;) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < size ? source.at(i + 1) : QChar();
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == u'/' && next == u'/') {
            while (i < size && source.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = source.indexOf(u"*/"_s, i + 2);
            const qsizetype stop = end < 0 ? size : end + 2;
            line += linesIn(i, stop);
            i = stop;
        } else if (c.isLetterOrNumber() || c == u'_') {
            qsizetype j = i;
            // A digit separator (1'000) belongs to its number.
            while (j < size
                   && (source.at(j).isLetterOrNumber() || source.at(j) == u'_'
                       || (source.at(j) == u'\'' && source.at(j - 1).isDigit())))
                ++j;
            const QString word = source.mid(i, j - i);
            const bool quoteFollows = j < size && source.at(j) == u'"';
            if (quoteFollows && rawPrefixes.contains(word)) {
                const qsizetype open = source.indexOf(u'(', j + 1);
                if (open < 0)
                    break;
                const QString close = u')' + source.mid(j + 1, open - j - 1) + u'"';
                const qsizetype end = source.indexOf(close, open + 1);
                const qsizetype stop = end < 0 ? size : end;
                append(source.mid(open + 1, stop - open - 1));
                line += linesIn(i, stop);
                i = end < 0 ? size : end + close.size();
                continue;
            }
            // A literal's prefix or suffix (u"..."_s) does not part it from the next one.
            const bool suffix = i > 0 && source.at(i - 1) == u'"';
            if (!(quoteFollows && stringPrefixes.contains(word)) && !suffix)
                joinable = false;
            i = j;
        } else if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (j < size && source.at(j) != c && source.at(j) != u'\n')
                j += source.at(j) == u'\\' ? 2 : 1;
            if (c == u'"')
                append(source.mid(i + 1, j - i - 1));
            else
                joinable = false;
            // An unclosed literal ends at its line's end, which is still counted.
            i = j < size && source.at(j) == c ? j + 1 : j;
        } else {
            joinable = false;
            ++i;
        }
    }
    return literals;
}

// Statements and the pieces a statement is written in. The database layer writes upper-case keywords over lower-case
// names and placeholders, but SQLite takes any case, and a name may be quoted ("work_item", [work_item], `work_item`)
// or capitalised. In upper case a keyword with a name after it is enough; in any other case a statement needs a
// second cue that a sentence lacks (a placeholder, a quoted or underscored name, a column list, a parenthesis, a
// semicolon), so "Select a project", "Update from the server" or "Release notes" are not taken for SQL.
const QList<QRegularExpression>& sqlShapes()
{
    // {name} is a table or column name, plain or quoted in any of SQLite's three ways; {lower} the same with a plain
    // name in lower case, as upper-case statements write them; {marked} only names no word of a sentence has: quoted,
    // or joined with an underscore.
    const auto shape = [](QString pattern, QRegularExpression::PatternOptions options = {}) {
        static const QString quoted = uR"("[^"\\]+"|\[[^\]]+\]|`[^`]+`)"_s;
        pattern.replace(u"{name}"_s, u"(?:%1|[A-Za-z_][\\w$]*)"_s.arg(quoted));
        pattern.replace(u"{lower}"_s, u"(?:%1|[a-z_][\\w$]*)"_s.arg(quoted));
        pattern.replace(u"{marked}"_s, u"(?:%1|[A-Za-z]\\w*_\\w*)"_s.arg(quoted));
        return QRegularExpression(pattern, options);
    };
    constexpr auto any = QRegularExpression::CaseInsensitiveOption;
    constexpr auto lines = QRegularExpression::DotMatchesEverythingOption;
    static const QList<QRegularExpression> shapes = {
        // Upper-case keywords.
        shape(uR"(\bSELECT\b.*\bFROM\s+{lower})"_s, lines),
        shape(uR"(\bSELECT\s+(\*|DISTINCT\b|COUNT\s*\(|[a-z_][\w.]*\s*(,|\|\||$)))"_s),
        shape(uR"(\b(INSERT|REPLACE)\s+(OR\s+[A-Z]+\s+)?INTO\s+{name})"_s),
        shape(uR"(\bUPDATE\s+(OR\s+[A-Z]+\s+)?{name}\s+SET\b)"_s),
        shape(uR"(\bDELETE\s+FROM\s+{name})"_s),
        shape(uR"(\b(CREATE|DROP|ALTER)\s+((TEMP|TEMPORARY|UNIQUE|VIRTUAL)\s+)?(TABLE|INDEX|VIEW|TRIGGER)\b)"_s),
        shape(uR"(\bPRAGMA\s+[a-z_])"_s),
        shape(uR"(\bBEGIN\s+(IMMEDIATE|EXCLUSIVE|DEFERRED|TRANSACTION)\b|\b(COMMIT|ROLLBACK)\s*;)"_s),
        shape(uR"(\bATTACH\s+(DATABASE\s+)?\S|\bDETACH\s+(DATABASE\s+)?{name})"_s),
        shape(uR"(\bVACUUM\b|\bREINDEX\b|\bANALYZE\s*(;|$))"_s),
        shape(uR"(\bSAVEPOINT\s+{name}|\bRELEASE\s+(SAVEPOINT\s+)?{lower}|\bROLLBACK\s+TO\b)"_s),
        shape(uR"(\bFROM\s+{lower}(\s+[a-z]\w*)?\s*(\\n|;|$|\bWHERE\b|\bJOIN\b|\bORDER BY\b|\bLIMIT\b))"_s),
        shape(uR"(\bWHERE\s+[a-z_][\w.]*\s*(=|!=|<|>|\bIS\b|\bIN\b|\bLIKE\b))"_s),
        shape(uR"(\bON CONFLICT\b|\bVALUES\s*\(\s*\?|\bORDER BY\s+[a-z_])"_s),
        // Any case: a keyword and a second cue.
        shape(uR"(\bselect\s+(\*|distinct\b|count\s*\(|[\w.]+\s*(,|\|\|)|{marked}\s).*\bfrom\s+{name})"_s, any | lines),
        shape(uR"(\bselect\b.*\bfrom\s+{marked}(\s|;|$))"_s, any | lines),
        shape(uR"(\b(insert|replace)\s+(or\s+\w+\s+)?into\s+{name}\s*(\(|\bvalues\b|\bselect\b|\bdefault\b))"_s, any),
        shape(uR"(\bupdate\s+(or\s+\w+\s+)?{name}\s+set\s+{name}\s*=)"_s, any),
        shape(uR"(\bdelete\s+from\s+({marked}|{name}\s*(;|\bwhere\b)))"_s, any),
        shape(uR"(\b(create|drop|alter)\s+((temp|temporary|unique|virtual)\s+)?(table|index|view|trigger)\s+)"
              uR"((if\s+(not\s+)?exists\b|{marked}|{name}\s*(\(|;|\bon\b|\bas\b|\badd\b|\brename\b|\busing\b)))"_s,
              any),
        shape(uR"(\bpragma\s+[a-z_]+(\.[a-z_]+)?\s*(=|\(|;|$))"_s, any),
        shape(uR"(\bbegin\s+(immediate|exclusive|deferred)\b|\bbegin\s+transaction\s*(;|$)|\b(commit|rollback)\s*;)"_s,
              any),
        shape(uR"(\battach\s+(database\s+)?(\?|'[^']*'|"[^"]*"|:\w+)\s+as\b|\bdetach\s+database\b)"_s, any),
        shape(uR"(\bvacuum\s*(;|$|\binto\b))"_s, any),
        shape(uR"(\bsavepoint\s+{name}|\brelease\s+savepoint\b|\brollback\s+to\s+(savepoint\s+)?{name})"_s, any),
        shape(uR"(\bwhere\s+[\w."`\[\]]+\s*(=|!=|<>|<|>|\bis\b|\bin\b|\blike\b)\s*(\?|:\w|\$\w|@\w|\())"_s, any),
        shape(uR"(\bon\s+conflict\b|\bvalues\s*\(\s*[?:$@])"_s, any),
    };
    return shapes;
}

// Whether a string literal's text would be taken for SQL.
bool looksLikeSql(const QString& text)
{
    for (const QRegularExpression& shape : sqlShapes()) {
        if (shape.match(text).hasMatch())
            return true;
    }
    return false;
}

// SQL text in a string literal of a file outside src/db: every statement belongs to the database layer's queries.
QList<Violation> sqlViolations(const QString& root)
{
    QList<Violation> violations;
    QDirIterator it(root + u"/src"_s, { u"*.h"_s, u"*.cpp"_s }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative.startsWith(u"src/db/"_s))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qWarning("TestLayering: cannot read %s", qPrintable(path));
            continue;
        }
        for (const Literal& literal : stringLiterals(QString::fromUtf8(file.readAll()))) {
            if (looksLikeSql(literal.text))
                violations.append({ relative, literal.line, QString(), u"SQL outside src/db"_s, false,
                                    literal.text.simplified().left(60) });
        }
    }
    return violations;
}

QList<Violation> checkTree(const QString& root, const GuiHeaders& gui)
{
    const QList<Include> includes = readIncludes(root);
    const TargetFiles targets = readTargets(root);
    return layerViolations(includes, targets) + coreGuiViolations(includes, targets, gui) + sqlViolations(root);
}

QString describe(const QList<Violation>& violations)
{
    QStringList lines;
    for (const Violation& violation : violations)
        lines << violation.text();
    return lines.join(u'\n');
}

// A small tree that keeps every rule: each layer includes below itself, a screen controller and a service stay off
// the GUI, and the sign-in wall in web/ uses the design kit.
QMap<QString, QString> cleanTree()
{
    return {
        { u"src/base/CMakeLists.txt"_s, u"target_sources(pavonet_core PRIVATE Clock.cpp Clock.h)\n"_s },
        { u"src/base/Clock.h"_s, u"#pragma once\n#include <QDateTime>\n"_s },
        { u"src/base/Clock.cpp"_s, u"#include \"base/Clock.h\"\n#include \"Clock.moc\"\n"_s },
        { u"src/db/CMakeLists.txt"_s, u"target_sources(pavonet_core PRIVATE\n    Store.cpp Store.h\n)\n"_s },
        { u"src/db/Store.h"_s, u"#pragma once\n#include \"base/Clock.h\"\n"_s },
        { u"src/db/Store.cpp"_s,
          u"#include \"db/Store.h\"\n\n#include <QString>\n\n"
          "const QString read = QStringLiteral(\"SELECT id FROM work_item WHERE module=?;\");\n"_s },
        { u"src/engines/CMakeLists.txt"_s, u"target_sources(pavonet_core PRIVATE Engine.cpp Engine.h)\n"_s },
        { u"src/engines/Engine.h"_s, u"#pragma once\n#include \"db/Store.h\"\n"_s },
        { u"src/web/CMakeLists.txt"_s,
          u"target_sources(pavonet_core PRIVATE\n    Sync.cpp Sync.h\n)\n\n"
          "# The sign-in wall (a widget)\ntarget_sources(pavonet_gui PRIVATE\n"
          "    # in the service's folder\n    ${CMAKE_CURRENT_SOURCE_DIR}/LoginWall.cpp\n)\n"_s },
        { u"src/web/Sync.h"_s, u"#pragma once\n#include \"db/Store.h\"\n#include <QNetworkReply>\n"_s },
        { u"src/web/LoginWall.cpp"_s,
          u"#include \"web/Sync.h\"\n#include \"ui/Theme.h\"\n#include \"engines/Engine.h\"\n#include <QWidget>\n"_s },
        { u"src/ui/CMakeLists.txt"_s, u"target_sources(pavonet_gui PRIVATE Theme.cpp Theme.h)\n"_s },
        { u"src/ui/Theme.h"_s,
          u"#pragma once\n#include \"db/Store.h\"\n#include <QColor>\n#include <QtGui/QFont>\n"_s },
        { u"src/inbox/CMakeLists.txt"_s,
          u"add_subdirectory(thread)\ntarget_sources(pavonet_core PRIVATE InboxController.cpp InboxController.h)\n"
          "target_sources(pavonet_gui PRIVATE InboxView.cpp)\n"_s },
        { u"src/inbox/InboxController.h"_s,
          u"#pragma once\n#include \"engines/Engine.h\"\n#include \"web/Sync.h\"\n"_s },
        { u"src/inbox/InboxView.cpp"_s,
          u"#include \"inbox/InboxController.h\"\n#include \"inbox/thread/ThreadPane.h\"\n"
          "#include \"ui/Theme.h\"\n#include <QtWidgets/QLabel>\n"_s },
        { u"src/inbox/thread/CMakeLists.txt"_s, u"target_sources(pavonet_gui PRIVATE ThreadPane.h)\n"_s },
        { u"src/inbox/thread/ThreadPane.h"_s, u"#pragma once\n#include \"inbox/InboxController.h\"\n"_s },
        { u"src/app/CMakeLists.txt"_s, u"target_sources(pavonet_gui PRIVATE App.cpp)\n"_s },
        { u"src/app/App.cpp"_s,
          u"#include \"inbox/InboxView.h\"\n#include \"web/LoginWall.h\"\n#include <QApplication>\n"_s },
    };
}

} // namespace

class TestLayering final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_gui = installedGuiHeaders(QLibraryInfo::path(QLibraryInfo::HeadersPath));
        // Without the installed headers the GUI check would pass on anything.
        for (const QString& header : { u"QWidget"_s, u"QPainter"_s, u"QImage"_s, u"QColor"_s, u"QFont"_s })
            QVERIFY2(m_gui.headers.contains(header), qPrintable(header));
        QVERIFY(m_gui.modules.contains(u"QtWidgets"_s));
        QVERIFY(!m_gui.headers.contains(u"QString"_s));
    }

    void fixtureTrees_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // file:line of each violation

        QTest::newRow("clean tree") << QString() << QString() << QStringList();
        QTest::newRow("upward: db includes a screen")
            << u"src/db/Store.cpp"_s << u"#include \"db/Store.h\"\n\n#include \"inbox/InboxController.h\"\n"_s
            << QStringList { u"src/db/Store.cpp:3"_s };
        QTest::newRow("upward: platform includes the design kit")
            << u"src/platform/Appearance.cpp"_s << u"#include \"base/Clock.h\"\n#include \"ui/Theme.h\"\n"_s
            << QStringList { u"src/platform/Appearance.cpp:2"_s };
        QTest::newRow("screen includes app")
            << u"src/inbox/thread/ThreadPane.h"_s << u"#pragma once\n#include \"app/App.h\"\n"_s
            << QStringList { u"src/inbox/thread/ThreadPane.h:2"_s };
        QTest::newRow("screen includes another screen")
            << u"src/menubar/Tray.cpp"_s << u"#include \"ui/Theme.h\"\n#include \"inbox/InboxController.h\"\n"_s
            << QStringList { u"src/menubar/Tray.cpp:2"_s };
        QTest::newRow("service includes a later service")
            << u"src/engines/Engine.h"_s << u"#pragma once\n#include \"db/Store.h\"\n#include \"web/Sync.h\"\n"_s
            << QStringList { u"src/engines/Engine.h:3"_s };
        QTest::newRow("service includes an earlier service")
            << u"src/calendar/Recorder.h"_s << u"#pragma once\n#include \"AI/Answer.h\"\n#include \"speech/Text.h\"\n"_s
            << QStringList();
        QTest::newRow("design kit includes a service")
            << u"src/ui/Theme.h"_s << u"#pragma once\n#include \"engines/Engine.h\"\n"_s
            << QStringList { u"src/ui/Theme.h:2"_s };
        // Only the widget of web/ follows the screens' rules; its core files stay below the design kit.
        QTest::newRow("core file of a service includes the design kit")
            << u"src/web/Sync.h"_s << u"#pragma once\n#include \"ui/Theme.h\"\n"_s
            << QStringList { u"src/web/Sync.h:2"_s, u"src/web/Sync.h:2"_s }; // above services, and a GUI file
        QTest::newRow("relative include") << u"src/inbox/InboxView.cpp"_s << u"#include \"thread/ThreadPane.h\"\n"_s
                                          << QStringList { u"src/inbox/InboxView.cpp:1"_s };
        QTest::newRow("folder in no layer")
            << u"src/misc/Helper.cpp"_s << u"#include <QString>\n#include \"base/Clock.h\"\n"_s
            << QStringList { u"src/misc/Helper.cpp:2"_s };
        QTest::newRow("core includes a widget header")
            << u"src/inbox/InboxController.h"_s
            << u"#pragma once\n#include \"engines/Engine.h\"\n#include <QWidget>\n"_s
            << QStringList { u"src/inbox/InboxController.h:3"_s };
        QTest::newRow("core includes a GUI header by module path")
            << u"src/db/Store.cpp"_s << u"#include <QtGui/qimage.h>\n#include <QtGui>\n#include <QPainter>\n"_s
            << QStringList { u"src/db/Store.cpp:1"_s, u"src/db/Store.cpp:2"_s, u"src/db/Store.cpp:3"_s };
        QTest::newRow("core decodes and writes images but paints nothing")
            << u"src/web/Sync.h"_s
            << u"#pragma once\n#include <QImage>\n#include <QImageReader>\n#include <QImageWriter>\n#include <QPixmap>\n"_s
            << QStringList { u"src/web/Sync.h:5"_s };
        QTest::newRow("SQL in a service")
            << u"src/engines/Engine.cpp"_s
            << u"#include \"engines/Engine.h\"\n\nconst auto sql = u\"SELECT id, title FROM work_item WHERE id=?;\"_s;\n"_s
            << QStringList { u"src/engines/Engine.cpp:3"_s };
        QTest::newRow("SQL split over adjacent literals")
            << u"src/dev/Reader.cpp"_s
            << u"void read()\n{\n    db.scalar(QStringLiteral(\"SELECT id || char(10) || (kind IS NOT ?) \"\n"
               "                             \"FROM work_context \"\n                             \"LIMIT 1;\"));\n}\n"_s
            << QStringList { u"src/dev/Reader.cpp:3"_s };
        QTest::newRow("SQL pieces and a raw string")
            << u"src/work/Query.cpp"_s
            << u"const QString tail = u\"FROM work_item\\n\"_s;\nconst QString where = u\"WHERE module=? \"_s;\n"
               "const char* raw = R\"sql(\nUPDATE project SET name=?\n)sql\";\nconst char* up = uR\"(PRAGMA "
               "user_version)\";\n"
               "const char* tx = \"BEGIN IMMEDIATE\";\nconst char* in = \"INSERT OR IGNORE INTO t(a) VALUES(?)\";\n"_s
            << QStringList { u"src/work/Query.cpp:1"_s, u"src/work/Query.cpp:2"_s, u"src/work/Query.cpp:3"_s,
                             u"src/work/Query.cpp:6"_s, u"src/work/Query.cpp:7"_s, u"src/work/Query.cpp:8"_s };
        QTest::newRow("words that read like SQL")
            << u"src/dev/Labels.cpp"_s
            << u"const auto a = u\"Select a project\"_s;\nconst auto b = tr(\"Update from the server\");\n"
               "const auto c = u\"Delete from this list\"_s; // SELECT id FROM work_item\n"
               "/* INSERT INTO work_item VALUES(?) */\nconst auto d = u\"SELECT\"_s + u\"FROM Pavonet\"_s;\n"
               "const bool q = c == '\"' && n == 1'000; const auto e = \"Order by name; where it fits\";\n"
               "const auto f = u\"Begin the transaction\"_s + QStringLiteral(\"Create table view\");\n"_s
            << QStringList();
        QTest::newRow("core includes a file of pavonet_gui")
            << u"src/inbox/InboxController.h"_s << u"#pragma once\n#include \"inbox/thread/ThreadPane.h\"\n"_s
            << QStringList { u"src/inbox/InboxController.h:2"_s };
    }

    void fixtureTrees()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        QMap<QString, QString> tree = cleanTree();
        if (!file.isEmpty())
            tree.insert(file, text);
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            const QString path = root.filePath(it.key());
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(it.value().toUtf8());
        }

        const QList<Violation> violations = checkTree(root.path(), m_gui);
        QStringList found;
        for (const Violation& violation : violations)
            found << u"%1:%2"_s.arg(violation.file).arg(violation.line);
        found.sort();
        QVERIFY2(found == expected, qPrintable(describe(violations)));
    }

    // One literal's text at a time: what the database layer would write in any case or quoting, and what screens,
    // logs and messages say in words that SQL also uses.
    void sqlText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sql");

        const QList<std::pair<QString, bool>> rows = {
            { u"SELECT id FROM work_item WHERE module=?"_s, true },
            { u"select id, title from work_item where id = ?"_s, true },
            { u"select * from contacts"_s, true },
            { u"select count(*) from messages"_s, true },
            { u"Select id From \"Work_Item\""_s, true },
            { u"SELECT id FROM \"work item\""_s, true },
            { u"SELECT id FROM [WorkItem]"_s, true },
            { u"SELECT id FROM `WorkItem` LIMIT 1"_s, true },
            { u"SELECT id FROM Work_Item"_s, true },
            { u"insert into work_item(id, title) values(?, ?)"_s, true },
            { u"INSERT INTO \"WorkItem\" (id) VALUES (1)"_s, true },
            { u"Insert Or Replace Into Drafts (id) Values (:id)"_s, true },
            { u"replace into settings values(?1)"_s, true },
            { u"update work_item set status = ? where id = ?"_s, true },
            { u"UPDATE Contacts SET name=?"_s, true },
            { u"Update \"contacts\" set name = :name"_s, true },
            { u"delete from work_item where id=?"_s, true },
            { u"DELETE FROM Drafts"_s, true },
            { u"delete from \"drafts\""_s, true },
            { u"create table if not exists notes(id integer)"_s, true },
            { u"create index idx_notes_id on notes(id)"_s, true },
            { u"drop table if exists notes"_s, true },
            { u"alter table notes add column body text"_s, true },
            { u"pragma journal_mode=wal"_s, true },
            { u"Pragma user_version;"_s, true },
            { u"begin immediate"_s, true },
            { u"commit;"_s, true },
            { u"ATTACH DATABASE ? AS other"_s, true },
            { u"attach 'backup.db' as backup"_s, true },
            { u"attach database :path as aux"_s, true },
            { u"DETACH DATABASE other"_s, true },
            { u"detach database aux"_s, true },
            { u"VACUUM"_s, true },
            { u"VACUUM INTO ?"_s, true },
            { u"vacuum;"_s, true },
            { u"vacuum into ?"_s, true },
            { u"SAVEPOINT press"_s, true },
            { u"savepoint work_press"_s, true },
            { u"RELEASE press"_s, true },
            { u"release savepoint press"_s, true },
            { u"ROLLBACK TO press"_s, true },
            { u"rollback to savepoint press"_s, true },
            { u"where contact_id = ?"_s, true },
            { u"on conflict(id) do nothing"_s, true },

            { u"Select a project"_s, false },
            { u"Select a file from disk"_s, false },
            { u"Update from the server"_s, false },
            { u"Updates are ready"_s, false },
            { u"Delete from this list"_s, false },
            { u"Delete from disk"_s, false },
            { u"Insert into the draft"_s, false },
            { u"Order by name; where it fits"_s, false },
            { u"Begin the transaction"_s, false },
            { u"Create table view"_s, false },
            { u"Drop the index card here"_s, false },
            { u"Attach a file"_s, false },
            { u"Attach files as links"_s, false },
            { u"Release notes"_s, false },
            { u"Release to publish"_s, false },
            { u"Vacuum the database now"_s, false },
            { u"Savepoints are kept"_s, false },
            { u"Roll back to the last version"_s, false },
            { u"Commit the change"_s, false },
            { u"Where is it?"_s, false },
            { u"FROM Pavonet"_s, false },
            { u"A message from Ana: where are you?"_s, false },
            { u"Pick up where you left off"_s, false },
        };
        for (const auto& [text, sql] : rows)
            QTest::newRow(qPrintable(text)) << text << sql;
    }

    void sqlText()
    {
        QFETCH(QString, text);
        QFETCH(bool, sql);
        QCOMPARE(looksLikeSql(text), sql);
    }

    void sourceTreeKeepsTheLayers()
    {
        const QString root = QStringLiteral(PAVONET_SOURCE_DIR);
        const TargetFiles targets = readTargets(root);
        // The lists were read, so a check that finds nothing means something.
        QVERIFY(targets.core.contains(u"src/db/LocalDB.cpp"_s));
        QVERIFY(targets.gui.contains(u"src/ui/QorvTheme.cpp"_s));

        QList<Violation> violations = checkTree(root, m_gui);
        for (const auto& [file, include] : allowedForNow) {
            const auto allowed = [&](const Violation& v) { return v.file == file && v.include == include; };
            if (violations.removeIf(allowed) == 0)
                qWarning("TestLayering: %s no longer includes %s; remove it from allowedForNow", qPrintable(file),
                         qPrintable(include));
        }
        QVERIFY2(violations.isEmpty(), qPrintable(u"\n"_s + describe(violations)));
    }

private:
    GuiHeaders m_gui;
};

PAVONET_TEST_CLASS(TestLayering)
#include "TestLayering.moc"
