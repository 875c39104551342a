#include "base/Redaction.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <utility>

// Every finder below reads the text once from left to right: a search never starts again from the next character of
// a place it already read, and no pattern holds two open-ended repeats that can trade characters. So masking costs
// time in proportion to the text, whatever the text is (a long unbroken row, a run of "a:a:", of base64 or quotes).

namespace {
using namespace Qt::StringLiterals;

const QString redacted = u"[redacted]"_s;
const QString redactedKey = u"[redacted-private-key]"_s;
const QString redactedApiKey = u"[redacted-api-key]"_s;
const QString redactedToken = u"[redacted-token]"_s;
const QString redactedJwt = u"[redacted-jwt]"_s;
const QString ellipsis = u"..."_s;

QRegularExpression pattern(const QString& text, QRegularExpression::PatternOptions options = {})
{
    QRegularExpression expression(text, options);
    expression.optimize();
    return expression;
}

// A piece of the text to be replaced by `mark`.
struct Hit
{
    qsizetype start;
    qsizetype end;
    QString mark;
};
using Hits = QList<Hit>;

void addHit(Hits& hits, qsizetype start, qsizetype end, const QString& mark)
{
    if (end > start)
        hits.append({ start, end, mark });
}

// The matches of `expression` from left to right, each search going on where the last match ended. The subject was
// made valid UTF-16 once (mask()): checking it again on every call would cost its whole length each time.
template<class OnMatch> void eachMatch(const QRegularExpression& expression, const QString& text, OnMatch onMatch)
{
    QRegularExpressionMatchIterator it = expression.globalMatch(text, 0, QRegularExpression::NormalMatch,
                                                                QRegularExpression::DontCheckSubjectStringMatchOption);
    while (it.hasNext())
        onMatch(it.next());
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// ---- Names that hold secrets --------------------------------------------------------------------------------------

// The words of an identifier: split at anything but letters and digits, and where camelCase turns ("clientSecret",
// "AWSSecretKey"). Lower-cased; `upper` tells which were written in capitals.
struct Word
{
    QString text;
    bool upper;
};

QList<Word> wordsOf(QStringView name)
{
    QList<Word> words;
    QString current;
    bool allUpper = true;
    const auto flush = [&] {
        if (!current.isEmpty())
            words.append({ current.toLower(), allUpper });
        current.clear();
        allUpper = true;
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!c.isLetterOrNumber()) {
            flush();
            continue;
        }
        if (!current.isEmpty() && c.isUpper()) {
            const QChar previous = name.at(i - 1);
            const bool nextLower = i + 1 < name.size() && name.at(i + 1).isLower();
            if (previous.isLower() || previous.isDigit() || (previous.isUpper() && nextLower))
                flush();
        }
        if (c.isLower())
            allUpper = false;
        current += c;
    }
    flush();
    return words;
}

// Plurals ("tokens", "passwords") and longer words ("secretive") are not key words.
const QStringList keyWords { u"password"_s, u"passwd"_s, u"pwd"_s,    u"pass"_s,
                             u"secret"_s,   u"token"_s,  u"apikey"_s, u"passphrase"_s };
// Glued to the word before them ("PGPASSWORD", "dbpassword", "clienttoken", "accesskey").
const QStringList gluedEndings { u"password"_s,   u"passwd"_s,    u"secret"_s,    u"token"_s,     u"apikey"_s,
                                 u"passphrase"_s, u"secretkey"_s, u"accesskey"_s, u"privatekey"_s };
// Words that name a secret only with a value that looks random: "auth: true" and "credentials: include" are
// settings, "auth": "dXNlcjpwYXNz..." is one.
const QStringList weakWords { u"auth"_s, u"credential"_s, u"credentials"_s, u"creds"_s };
// A last word that makes the name one about a secret rather than the secret: TOKEN_TYPE, PASSWORD_FILE,
// SSH_AUTH_SOCK, token_expires_in.
const QStringList qualifierWords {
    u"type"_s,   u"types"_s,    u"count"_s,  u"name"_s,    u"names"_s,  u"url"_s,      u"uri"_s,      u"endpoint"_s,
    u"path"_s,   u"file"_s,     u"dir"_s,    u"env"_s,     u"var"_s,    u"length"_s,   u"len"_s,      u"size"_s,
    u"limit"_s,  u"ttl"_s,      u"expiry"_s, u"expires"_s, u"in"_s,     u"at"_s,       u"hint"_s,     u"field"_s,
    u"header"_s, u"prefix"_s,   u"format"_s, u"method"_s,  u"mode"_s,   u"version"_s,  u"label"_s,    u"policy"_s,
    u"scope"_s,  u"scopes"_s,   u"kind"_s,   u"sock"_s,    u"socket"_s, u"enabled"_s,  u"required"_s, u"id"_s,
    u"user"_s,   u"username"_s, u"host"_s,   u"port"_s,    u"store"_s,  u"provider"_s, u"command"_s,  u"cmd"_s,
};
// "KEY" after these words names no secret: a cache key, a sort key, a public key.
const QStringList keyQualifiers { u"cache"_s,  u"sort"_s,  u"primary"_s,     u"foreign"_s,     u"partition"_s,
                                  u"public"_s, u"host"_s,  u"routing"_s,     u"idempotency"_s, u"lookup"_s,
                                  u"object"_s, u"row"_s,   u"index"_s,       u"unique"_s,      u"composite"_s,
                                  u"shard"_s,  u"group"_s, u"translation"_s, u"i18n"_s,        u"dedup"_s,
                                  u"map"_s,    u"dict"_s,  u"hash"_s,        u"range"_s,       u"shortcut"_s };

enum class Strength { None, Weak, Strong };

Strength wordStrength(const QList<Word>& words, qsizetype index)
{
    const Word& word = words.at(index);
    if (keyWords.contains(word.text))
        return Strength::Strong;
    if (weakWords.contains(word.text))
        return Strength::Weak;
    // "KEY" names a secret only after another word: API_KEY, access-key, AccessKeyId, but not "key" or "keyboard".
    if (word.text == QLatin1String("key"))
        return index > 0 && !keyQualifiers.contains(words.at(index - 1).text) ? Strength::Strong : Strength::None;
    for (const QString& ending : gluedEndings) {
        if (word.text.endsWith(ending))
            return Strength::Strong;
    }
    // "DBPASS", "MYSQLPWD": glued short forms only in capitals, so "bypass" and "compass" stay.
    if (word.upper && (word.text.endsWith(QLatin1String("pass")) || word.text.endsWith(QLatin1String("pwd"))))
        return Strength::Strong;
    return Strength::None;
}

// How surely an assigned name holds a secret: the strongest of its words, unless its last word says it is about one.
Strength nameStrength(QStringView name)
{
    // The shell's working directories.
    if (name.compare(u"PWD"_s, Qt::CaseInsensitive) == 0 || name.compare(u"OLDPWD"_s, Qt::CaseInsensitive) == 0)
        return Strength::None;
    // Most names hold none of the key words' stems: they are turned away before being split into words.
    static const QStringList stems { u"pass"_s, u"pwd"_s, u"secret"_s, u"token"_s, u"key"_s, u"auth"_s, u"cred"_s };
    if (std::none_of(stems.begin(), stems.end(),
                     [name](const QString& stem) { return name.contains(stem, Qt::CaseInsensitive); }))
        return Strength::None;
    const QList<Word> words = wordsOf(name);
    if (words.isEmpty() || (words.size() > 1 && qualifierWords.contains(words.constLast().text)))
        return Strength::None;
    Strength strength = Strength::None;
    for (qsizetype i = 0; i < words.size(); ++i)
        strength = std::max(strength, wordStrength(words, i));
    return strength;
}

// For a command-line option only its last word counts, so "--password-file" and "--token-count" name no secret.
bool secretOption(QStringView name)
{
    const QList<Word> words = wordsOf(name);
    return !words.isEmpty() && wordStrength(words, words.size() - 1) == Strength::Strong;
}

// ---- What a value is ----------------------------------------------------------------------------------------------

// Letters and digits mixed, long enough not to be a word: what a generated key or token looks like.
bool looksRandom(QStringView value)
{
    if (value.size() < 12)
        return false;
    bool upper = false;
    bool lower = false;
    bool digit = false;
    for (const QChar c : value) {
        upper = upper || (c >= u'A' && c <= u'Z');
        lower = lower || (c >= u'a' && c <= u'z');
        digit = digit || isAsciiDigit(c);
    }
    return int(upper) + int(lower) + int(digit) >= 2;
}

// A reference to a secret kept elsewhere, or a stand-in for one: $TOKEN, %PASSWORD%, <token>, ********, null.
bool placeholder(QStringView value)
{
    if (value.isEmpty())
        return true;
    const QChar first = value.front();
    if (first == u'$' || first == u'%' || first == u'<' || first == u'{' || first == u'[')
        return true;
    if (std::all_of(value.begin(), value.end(), [first](QChar c) { return c == first; }))
        return true;
    static const QStringList words { u"null"_s,     u"none"_s,     u"true"_s,   u"false"_s, u"undefined"_s,
                                     u"required"_s, u"optional"_s, u"bearer"_s, u"basic"_s, u"redacted"_s,
                                     u"password"_s, u"passwd"_s,   u"secret"_s, u"token"_s };
    return words.contains(value.toString().toLower());
}

// A path ("/run/secrets/db", "~/.pgpass", "./key.pem").
bool pathLike(QStringView value)
{
    return value.startsWith(u'/') || value.startsWith(u"~/") || value.startsWith(u"./") || value.startsWith(u"../");
}

// An identifier of code: words joined by "_" or "." without digits ("issue_token", "settings.SECRET_KEY",
// "os.environ"), or camelCase starting small whose every capital starts a word ("getToken"; not "wJalrXUtnFEMI").
bool identifierLike(QStringView value)
{
    bool joined = false;
    bool camel = value.front().isLower();
    bool hump = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'_' || c == u'.') {
            joined = joined || (i > 0 && i + 1 < value.size());
            camel = false;
            continue;
        }
        if (!isAsciiLetter(c))
            return false;
        if (c.isUpper()) {
            hump = true;
            camel = camel && i + 1 < value.size() && value.at(i + 1).isLower();
        }
    }
    return joined || (camel && hump);
}

// ---- Key blocks ---------------------------------------------------------------------------------------------------

// An armour line of a private or secret key: PEM, OpenSSH and PGP ("-----BEGIN ... PRIVATE KEY-----") and SSH2
// ("---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----"). `word` (BEGIN or END) starts at `at`; the line's label is read up to
// its closing dashes, a bounded number of characters.
struct Armour
{
    qsizetype start;
    qsizetype end;
};

std::optional<Armour> armourAt(const QString& text, qsizetype at, qsizetype wordSize)
{
    qsizetype start = at;
    while (start > 0 && isBlank(text.at(start - 1)) && at - start < 2)
        --start;
    qsizetype dashes = 0;
    while (start > 0 && text.at(start - 1) == u'-' && dashes < 5) {
        --start;
        ++dashes;
    }
    if (dashes < 4)
        return std::nullopt;
    constexpr qsizetype longestLabel = 64;
    qsizetype i = at + wordSize;
    const qsizetype labelStart = i;
    while (i < text.size() && i - labelStart < longestLabel
           && ((text.at(i) >= u'A' && text.at(i) <= u'Z') || isAsciiDigit(text.at(i)) || text.at(i) == u' '))
        ++i;
    const QStringView label = QStringView(text).mid(labelStart, i - labelStart);
    if (!label.contains(u"PRIVATE") && !label.contains(u"SECRET"))
        return std::nullopt;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    qsizetype closing = 0;
    while (i < text.size() && text.at(i) == u'-' && closing < 5) {
        ++i;
        ++closing;
    }
    if (closing < 4)
        return std::nullopt;
    return Armour { start, i };
}

QList<Armour> armours(const QString& text, const QString& word)
{
    QList<Armour> found;
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + word.size())) {
        if (const std::optional<Armour> armour = armourAt(text, at, word.size()))
            found.append(*armour);
    }
    return found;
}

// From BEGIN to END; from the text's start to an END whose BEGIN lies before the text (a window cut into the key);
// from a BEGIN to the text's end when its END lies after it.
void keyBlockHits(const QString& text, Hits& hits)
{
    const QList<Armour> begins = armours(text, u"BEGIN "_s);
    const QList<Armour> ends = armours(text, u"END "_s);
    qsizetype nextEnd = 0;
    qsizetype covered = 0;
    if (!ends.isEmpty() && (begins.isEmpty() || ends.constFirst().start < begins.constFirst().start)) {
        addHit(hits, 0, ends.constFirst().end, redactedKey);
        covered = ends.constFirst().end;
        nextEnd = 1;
    }
    for (const Armour& begin : begins) {
        if (begin.start < covered)
            continue;
        while (nextEnd < ends.size() && ends.at(nextEnd).start < begin.end)
            ++nextEnd;
        covered = nextEnd < ends.size() ? ends.at(nextEnd).end : text.size();
        addHit(hits, begin.start, covered, redactedKey);
    }
}

bool base64Only(QStringView line)
{
    qsizetype padding = 0;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        const bool letterOrDigit = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (u == u'=') {
            ++padding;
            continue;
        }
        // "=" pads the end; a PGP checksum line starts with it.
        if ((!letterOrDigit && u != u'+' && u != u'/') || (padding > 0 && line.at(0) != u'='))
            return false;
    }
    return !line.isEmpty();
}

// A full line of a key's body: 40 or more base64 characters with capitals, small letters and digits (a column of hex
// digests has no capitals).
bool keyBodyLine(QStringView line)
{
    if (line.size() < 40 || !base64Only(line))
        return false;
    bool upper = false;
    bool lower = false;
    bool digit = false;
    for (const QChar c : line) {
        upper = upper || (c >= u'A' && c <= u'Z');
        lower = lower || (c >= u'a' && c <= u'z');
        digit = digit || isAsciiDigit(c);
    }
    return upper && lower && digit;
}

// The start of a picture's or a document's data in base64 (PNG, JPEG, GIF, WebP, SVG, PDF): a data address wrapped
// over lines, not a key.
bool mediaData(QStringView line)
{
    static const QStringList starts { u"iVBORw0KGgo"_s, u"/9j/"_s,     u"R0lGOD"_s,  u"UklGR"_s,
                                      u"PHN2Zy"_s,      u"PD94bWwg"_s, u"JVBERi0"_s, u"AAAA"_s };
    return std::any_of(starts.begin(), starts.end(), [line](const QString& start) { return line.startsWith(start); });
}

// Two or more key body lines in a row become one mark, with a shorter base64 line before them when it is the text's
// first (a window that starts inside the key), and the body's shorter last line and a PGP checksum after them. A run
// that continues a data address ("data:image/png;base64,...") or starts as a picture does is left as it is.
void keyBodyHits(const QString& text, Hits& hits)
{
    struct Line
    {
        qsizetype start;
        qsizetype end; // before its line feed
        QStringView trimmed;
    };
    QList<Line> lines;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        lines.append({ start, end, QStringView(text).mid(start, end - start).trimmed() });
        start = end + 1;
    }
    for (qsizetype i = 0; i < lines.size();) {
        qsizetype last = i;
        while (last < lines.size() && keyBodyLine(lines.at(last).trimmed))
            ++last;
        if (last - i < 2) {
            i = qMax(last, i + 1);
            continue;
        }
        const bool data = mediaData(lines.at(i).trimmed)
            || (i > 0 && (lines.at(i - 1).trimmed.contains(u";base64,") || mediaData(lines.at(i - 1).trimmed)));
        // Only the text's first line can be a body line cut short.
        qsizetype first = i;
        if (first == 1 && base64Only(lines.at(0).trimmed))
            first = 0;
        if (last < lines.size() && base64Only(lines.at(last).trimmed))
            ++last;
        if (last < lines.size() && lines.at(last).trimmed.startsWith(u'=') && base64Only(lines.at(last).trimmed))
            ++last;
        if (!data)
            addHit(hits, lines.at(first).start, lines.at(last - 1).end, redactedKey);
        i = last;
    }
}

// ---- name = value -------------------------------------------------------------------------------------------------

// Where an unquoted value ends: white space, quotes, and what ends a value in code, a URL query or a connection
// string.
bool endsValue(QChar c)
{
    static const QString stops = u" \t\r\n\"'`&;,()[]{}<>\\"_s;
    return stops.contains(c);
}

// name = value, name: value, "name": "value", name := value, name => value; a quoted value whole with its spaces.
// The name's words decide; a value that is code, a path or a stand-in stays.
void assignmentHits(const QString& text, Hits& hits)
{
    static const QRegularExpression head
        = pattern(uR"re((?<![\w.$-])(["']?)([A-Za-z_][\w.-]*+)(["']?)([ \t]*+(?::=|=>|[:=])[ \t]*+))re"_s);
    qsizetype resumeAt = 0;
    eachMatch(head, text, [&](const QRegularExpressionMatch& m) {
        if (m.capturedStart() < resumeAt)
            return;
        const Strength strength = nameStrength(m.capturedView(2));
        if (strength == Strength::None)
            return;
        const qsizetype at = m.capturedEnd();
        qsizetype valueStart = at;
        qsizetype valueEnd = at;
        bool quoted = false;
        if (at < text.size() && (text.at(at) == u'"' || text.at(at) == u'\'')) {
            const QChar quote = text.at(at);
            qsizetype close = at + 1;
            while (close < text.size() && text.at(close) != quote && text.at(close) != u'\n')
                ++close;
            valueStart = at + 1;
            if (close < text.size() && text.at(close) == quote) {
                valueEnd = close;
                quoted = true;
            } else {
                // No closing quote on the line (a window cut inside it): the word after the quote.
                valueEnd = valueStart;
                while (valueEnd < text.size() && !text.at(valueEnd).isSpace())
                    ++valueEnd;
            }
        } else {
            while (valueEnd < text.size() && !endsValue(text.at(valueEnd)))
                ++valueEnd;
        }
        resumeAt = valueEnd;
        const QStringView value = QStringView(text).mid(valueStart, valueEnd - valueStart);
        if (value.size() < 6 || placeholder(value))
            return;
        if (!quoted) {
            // A call or an index ("issue_token(user)", "os.environ["), a path, an identifier of code.
            const QChar next = valueEnd < text.size() ? text.at(valueEnd) : QChar();
            if (next == u'(' || next == u'[' || pathLike(value) || identifierLike(value))
                return;
        }
        if (strength == Strength::Weak && !looksRandom(value))
            return;
        // A quoted JSON or YAML key keeps its separator and quotes; a bare name reads NAME=[redacted], and the
        // closing quote of its value stays after the mark.
        if (!m.capturedView(1).isEmpty() && !m.capturedView(3).isEmpty())
            addHit(hits, valueStart, valueEnd, redacted);
        else
            addHit(hits, m.capturedEnd(2), valueEnd, u"="_s + redacted);
    });
}

// ---- Command lines ------------------------------------------------------------------------------------------------

// A word of a shell line; `inner` is without the quotes around it ('two words' -> two words).
struct ShellWord
{
    qsizetype start;
    qsizetype end;
    qsizetype innerStart;
    qsizetype innerEnd;
};

QList<ShellWord> shellWords(const QString& text, qsizetype lineStart, qsizetype lineEnd)
{
    QList<ShellWord> words;
    qsizetype i = lineStart;
    while (i < lineEnd) {
        while (i < lineEnd && text.at(i).isSpace())
            ++i;
        if (i >= lineEnd)
            break;
        const qsizetype start = i;
        while (i < lineEnd && !text.at(i).isSpace()) {
            const QChar c = text.at(i);
            if (c == u'"' || c == u'\'') {
                qsizetype close = i + 1;
                while (close < lineEnd && text.at(close) != c)
                    ++close;
                i = qMin(close + 1, lineEnd);
            } else {
                ++i;
            }
        }
        ShellWord word { start, i, start, i };
        const QChar first = text.at(start);
        if (i - start >= 2 && (first == u'"' || first == u'\'') && text.at(i - 1) == first) {
            ++word.innerStart;
            --word.innerEnd;
        }
        words.append(word);
    }
    return words;
}

// What a command's option takes: a password as the next word, glued to the option ("-pSecret", only there: a bare
// "-p" asks for it), either, a "user:password" pair, or an openssl pass phrase argument ("pass:secret").
enum class Takes { Next, Glued, NextOrGlued, UserPair, PassArgument };

struct CommandOption
{
    QString option;
    Takes takes;
};

struct Command
{
    QStringList names;
    QList<CommandOption> options;
    // The options count only after this word ("docker login -p", not "docker run -p 8080:80").
    QString after;
};

const QList<Command>& commands()
{
    static const QList<Command> list {
        { { u"mysql"_s, u"mysqldump"_s, u"mysqladmin"_s, u"mysqlimport"_s, u"mysqlcheck"_s, u"mysqlshow"_s,
            u"mariadb"_s, u"mariadb-dump"_s, u"mariadb-admin"_s },
          { { u"-p"_s, Takes::Glued } },
          {} },
        { { u"7z"_s, u"7za"_s, u"7zr"_s }, { { u"-p"_s, Takes::Glued } }, {} },
        { { u"sshpass"_s }, { { u"-p"_s, Takes::NextOrGlued } }, {} },
        { { u"redis-cli"_s, u"valkey-cli"_s, u"keydb-cli"_s }, { { u"-a"_s, Takes::NextOrGlued } }, {} },
        { { u"mongo"_s, u"mongosh"_s, u"mongodump"_s, u"mongorestore"_s, u"mongoexport"_s, u"mongoimport"_s },
          { { u"-p"_s, Takes::Next } },
          {} },
        { { u"docker"_s, u"podman"_s, u"buildah"_s, u"skopeo"_s, u"nerdctl"_s, u"helm"_s, u"oras"_s, u"crane"_s },
          { { u"-p"_s, Takes::Next } },
          u"login"_s },
        { { u"twine"_s }, { { u"-p"_s, Takes::Next } }, {} },
        { { u"sqlcmd"_s, u"bcp"_s, u"zip"_s, u"unzip"_s }, { { u"-P"_s, Takes::Next } }, {} },
        { { u"openssl"_s },
          { { u"-pass"_s, Takes::PassArgument },
            { u"-passin"_s, Takes::PassArgument },
            { u"-passout"_s, Takes::PassArgument },
            { u"-k"_s, Takes::Next } },
          {} },
        { { u"keytool"_s },
          { { u"-storepass"_s, Takes::Next },
            { u"-keypass"_s, Takes::Next },
            { u"-srcstorepass"_s, Takes::Next },
            { u"-deststorepass"_s, Takes::Next },
            { u"-srckeypass"_s, Takes::Next },
            { u"-destkeypass"_s, Takes::Next } },
          {} },
        { { u"curl"_s },
          { { u"-u"_s, Takes::UserPair },
            { u"--user"_s, Takes::UserPair },
            { u"-U"_s, Takes::UserPair },
            { u"--proxy-user"_s, Takes::UserPair },
            { u"--oauth2-bearer"_s, Takes::Next } },
          {} },
        { { u"lftp"_s, u"smbclient"_s, u"rpcclient"_s },
          { { u"-u"_s, Takes::UserPair }, { u"-U"_s, Takes::UserPair } },
          {} },
    };
    return list;
}

const Command* commandNamed(QStringView word)
{
    static const QHash<QString, const Command*> byName = [] {
        QHash<QString, const Command*> names;
        for (const Command& command : commands()) {
            for (const QString& name : command.names)
                names.insert(name, &command);
        }
        return names;
    }();
    constexpr qsizetype longestName = 16;
    const QStringView name = word.mid(word.lastIndexOf(u'/') + 1);
    if (name.isEmpty() || name.size() > longestName || (!isAsciiLetter(name.front()) && !isAsciiDigit(name.front())))
        return nullptr;
    return byName.value(name.toString());
}

bool separatorWord(QStringView word)
{
    return word == u"|" || word == u"||" || word == u"&&" || word == u";" || word.endsWith(u';');
}

// The secret of a command line's option value from `start` to `end`: all of it, or what follows the user's name in
// "user:password" (curl), "user%password" (smbclient) or "user,password" (lftp). A variable or another option stays.
void maskOptionValue(const QString& text, qsizetype start, qsizetype end, Takes takes, Hits& hits)
{
    const QStringView value = QStringView(text).mid(start, end - start);
    if (value.isEmpty() || value.startsWith(u'$'))
        return;
    if (takes == Takes::UserPair) {
        qsizetype split = -1;
        for (qsizetype i = 0; i < value.size() && split < 0; ++i) {
            if (value.at(i) == u':' || value.at(i) == u'%' || value.at(i) == u',')
                split = i;
        }
        if (split >= 0)
            addHit(hits, start + split + 1, end, redacted);
        return;
    }
    if (takes == Takes::PassArgument) {
        if (value.startsWith(u"pass:"))
            addHit(hits, start + 5, end, redacted);
        return;
    }
    addHit(hits, start, end, redacted);
}

// Passwords and tokens given to a command: long options whose last word names a secret (--password, --api-key=,
// -token for Go-style flags), the options of the commands listed above, "-u __token__ -p ..." whatever the
// command, and .netrc lines ("machine host login me password secret").
void commandLineHits(const QString& text, qsizetype lineStart, qsizetype lineEnd, Hits& hits)
{
    const QList<ShellWord> words = shellWords(text, lineStart, lineEnd);
    const auto inner = [&](qsizetype i) {
        const ShellWord& w = words.at(i);
        return QStringView(text).mid(w.innerStart, w.innerEnd - w.innerStart);
    };
    const auto maskNext = [&](qsizetype i, Takes takes) {
        if (i + 1 < words.size() && !inner(i + 1).startsWith(u'-'))
            maskOptionValue(text, words.at(i + 1).innerStart, words.at(i + 1).innerEnd, takes, hits);
    };
    const Command* command = nullptr;
    bool afterSeen = false;
    bool tokenUser = false;
    bool netrc = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QStringView word = inner(i);
        if (separatorWord(word)) {
            command = nullptr;
            tokenUser = false;
            continue;
        }
        if (const Command* named = commandNamed(word)) {
            command = named;
            afterSeen = command->after.isEmpty();
            continue;
        }
        if (command && word == command->after)
            afterSeen = true;
        if (word == u"machine" || word == u"default" || word == u"login")
            netrc = true;
        if ((word == u"password" || word == u"passwd") && i + 1 < words.size()
            && (netrc || (i == 0 && words.size() == 2))) {
            maskOptionValue(text, words.at(i + 1).innerStart, words.at(i + 1).innerEnd, Takes::Next, hits);
            ++i;
            continue;
        }
        if ((word == u"-u" || word == u"--username" || word == u"--user") && i + 1 < words.size()
            && inner(i + 1) == u"__token__")
            tokenUser = true;
        if (tokenUser && (word == u"-p" || word == u"--password")) {
            maskNext(i, Takes::Next);
            continue;
        }
        if (!word.startsWith(u'-') || word.size() < 2)
            continue;
        const ShellWord& w = words.at(i);
        // The command's own options, alone ("-p secret") or glued ("-psecret", "--user=me:pw").
        bool handled = false;
        if (command && afterSeen) {
            for (const CommandOption& option : command->options) {
                if (word == option.option) {
                    if (option.takes != Takes::Glued)
                        maskNext(i, option.takes == Takes::NextOrGlued ? Takes::Next : option.takes);
                    handled = true;
                    break;
                }
                const bool longOption = option.option.startsWith(u"--");
                const QString glued = longOption ? option.option + u'=' : option.option;
                if (option.option.size() == 2 || longOption) {
                    if (word.startsWith(glued) && word.size() > glued.size() && option.takes != Takes::Next) {
                        maskOptionValue(text, w.innerStart + glued.size(), w.innerEnd,
                                        option.takes == Takes::UserPair ? Takes::UserPair : Takes::Next, hits);
                        handled = true;
                        break;
                    }
                }
            }
        }
        if (handled)
            continue;
        // --password pw, --api-key=..., --client-secret "two words", -token value.
        const bool longOption = word.startsWith(u"--");
        if (!longOption && word.size() < 5)
            continue;
        const qsizetype nameStart = longOption ? 2 : 1;
        const qsizetype equals = word.indexOf(u'=');
        const QStringView name = word.mid(nameStart, (equals < 0 ? word.size() : equals) - nameStart);
        if (name.isEmpty() || !isAsciiLetter(name.front()) || !secretOption(name))
            continue;
        if (equals < 0) {
            maskNext(i, Takes::Next);
            continue;
        }
        qsizetype valueStart = w.innerStart + equals + 1;
        qsizetype valueEnd = w.innerEnd;
        // --password='two words'
        if (valueEnd - valueStart >= 2 && (text.at(valueStart) == u'"' || text.at(valueStart) == u'\'')
            && text.at(valueEnd - 1) == text.at(valueStart)) {
            ++valueStart;
            --valueEnd;
        }
        maskOptionValue(text, valueStart, valueEnd, Takes::Next, hits);
    }
}

void commandLinesHits(const QString& text, Hits& hits)
{
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        commandLineHits(text, start, end, hits);
        start = end + 1;
    }
}

// ---- Authorization headers ----------------------------------------------------------------------------------------

// Schemes whose credential is a secret however it looks.
const QStringList authSchemes {
    u"bearer"_s, u"basic"_s,   u"token"_s, u"bot"_s,         u"digest"_s, u"negotiate"_s, u"ntlm"_s,
    u"apikey"_s, u"api-key"_s, u"key"_s,   u"sso-key"_s,     u"otp"_s,    u"hoba"_s,      u"mutual"_s,
    u"vapid"_s,  u"dpop"_s,    u"gnap"_s,  u"ssws"_s,        u"splunk"_s, u"flyv1"_s,     u"aws4-hmac-sha256"_s,
    u"oauth"_s,  u"mac"_s,     u"hawk"_s,  u"privatetoken"_s
};

// "Authorization: <scheme> <credential>" of any scheme, also Proxy-Authorization, a JSON member and a header inside a
// quoted argument ("-H 'Authorization: Bot ...'"). The credential runs to the end of the header: the closing quote,
// or the end of the line.
void authorizationHits(const QString& text, Hits& hits)
{
    static const QRegularExpression head = pattern(uR"re(\bauthorization(["']?)[ \t]*+[:=][ \t]*+(["']?)[ \t]*+)re"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
    qsizetype resumeAt = 0;
    eachMatch(head, text, [&](const QRegularExpressionMatch& m) {
        if (m.capturedStart() < resumeAt)
            return;
        QChar quote;
        if (!m.capturedView(2).isEmpty())
            quote = m.capturedView(2).front();
        else if (m.capturedView(1).isEmpty() && m.capturedStart() > 0
                 && (text.at(m.capturedStart() - 1) == u'"' || text.at(m.capturedStart() - 1) == u'\''))
            quote = text.at(m.capturedStart() - 1);
        const qsizetype start = m.capturedEnd();
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r'
               && (quote.isNull() || text.at(end) != quote))
            ++end;
        resumeAt = end;
        while (end > start && text.at(end - 1).isSpace())
            --end;
        const QStringView value = QStringView(text).mid(start, end - start);
        qsizetype space = 0;
        while (space < value.size() && !value.at(space).isSpace())
            ++space;
        qsizetype credential = space;
        while (credential < value.size() && value.at(credential).isSpace())
            ++credential;
        if (credential >= value.size()) {
            // One word: a credential without a scheme only when it looks generated.
            if (looksRandom(value) && !placeholder(value))
                addHit(hits, start, end, redacted);
            return;
        }
        const QStringView scheme = value.left(space);
        const QStringView rest = value.mid(credential);
        if (placeholder(rest))
            return;
        if (authSchemes.contains(scheme.toString().toLower()) || looksRandom(rest.left(rest.indexOf(u' '))))
            addHit(hits, start + credential, end, redacted);
    });
}

// ---- Shapes of their own ------------------------------------------------------------------------------------------

// A rule that marks its match; "\K" in a pattern starts the marked part later (the rest of the match stays).
struct Rule
{
    QRegularExpression expression;
    QString mark;
};

// A pattern for tokens: it starts only where a run of token characters starts, so a long run is read once, not once
// from each of its characters. It need not end where the run does: a token glued to the text after it ("...EXAMPLE"
// then "ggg" once control characters are gone) is still one.
QRegularExpression tokenPattern(const QString& alternatives, const QString& allowedBefore = {})
{
    return pattern(u"(?:"_s + (allowedBefore.isEmpty() ? QString() : allowedBefore + u'|') + u"(?<![A-Za-z0-9_-]))(?:"_s
                   + alternatives + u')');
}

const QList<Rule>& rules()
{
    static const QList<Rule> list {
        // scheme://user:password@host, any scheme; the scheme starts only where a word does.
        { pattern(uR"re((?<![A-Za-z0-9+.-])[A-Za-z][A-Za-z0-9+.-]*+://[^\s:/@"'<>]*+:\K[^\s@/"'<>]++(?=@))re"_s),
          redacted },
        // Incoming webhook addresses that carry their secret in the path: chat platforms, automation services, and
        // the "/hooks/<key>" of self-hosted chat servers.
        { pattern(uR"re(hooks\.slack\.com/(?:services|workflows|triggers)/\K[A-Za-z0-9_/-]++)re"
                  uR"re(|discord(?:app)?\.com/api/webhooks/[0-9]++/\K[A-Za-z0-9_-]++)re"
                  uR"re(|\.webhook\.office\.com/webhookb2/\K[A-Za-z0-9@/_-]++)re"
                  uR"re(|outlook\.office(?:365)?\.com/webhook/\K[A-Za-z0-9@/_-]++)re"
                  uR"re(|hooks\.zapier\.com/hooks/catch/\K[A-Za-z0-9/]++)re"
                  uR"re(|maker\.ifttt\.com/trigger/[^/\s]++/with/key/\K[A-Za-z0-9_-]++)re"
                  uR"re(|/hooks/\K[A-Za-z0-9]{20,}+)re"_s),
          redacted },
        // Signatures and keys in a query string (storage shared access signatures, signed addresses, chat hooks).
        { pattern(uR"re([?&](?:sig|signature|key|X-Amz-Signature|X-Goog-Signature)=\K[^&\s#"'<>]{16,}+)re"_s),
          redacted },
        // API keys: "sk-" keys of AI services, Google, payment processors' secret and restricted keys and webhook
        // secrets, email delivery (SendGrid, Mailgun, Mailchimp, Brevo, Resend), SMS and voice (Twilio API keys),
        // OAuth client secrets (Google, Azure), age identities.
        { tokenPattern(uR"re(sk-[A-Za-z0-9_-]{16,}+|AIza[0-9A-Za-z_-]{35}|(?:sk|rk)_(?:live|test)_[0-9A-Za-z]{10,}+)re"
                       uR"re(|whsec_[A-Za-z0-9+/=]{24,}+|SG\.[A-Za-z0-9_-]{16,32}\.[A-Za-z0-9_-]{16,64})re"
                       uR"re(|key-[0-9a-zA-Z]{32}|[0-9a-f]{32}-us[0-9]{1,2}|xkeysib-[a-f0-9]{64}-[A-Za-z0-9]{16})re"
                       uR"re(|re_[A-Za-z0-9]{8}_[A-Za-z0-9]{24}|SK[0-9a-fA-F]{32}|GOCSPX-[A-Za-z0-9_-]{28})re"
                       uR"re(|[A-Za-z0-9_~.]{3}[0-9]Q~[A-Za-z0-9_~.-]{31,34}|AGE-SECRET-KEY-1[0-9A-Z]{58})re"_s),
          redactedApiKey },
        // Tokens: source hosts (GitHub, GitLab, Bitbucket, Atlassian), chat platforms (Slack; Discord bot tokens in
        // three dotted parts; Telegram bot tokens "<id>:<secret>", also in a bot address), cloud and hosting
        // (AWS access keys, Google OAuth access and refresh tokens, DigitalOcean, Heroku, Netlify, Fly, Vercel,
        // Cloudflare origin keys, Vault, Terraform, Doppler, Databricks), package registries (npm, PyPI, Docker
        // Hub), and services (Hugging Face, Shopify, Square, Sentry, Grafana, New Relic, Postman, Linear, Notion,
        // Figma, Airtable).
        { tokenPattern(
              uR"re(gh[pousr]_[A-Za-z0-9]{20,}+|github_pat_[A-Za-z0-9_]{20,}+)re"
              uR"re(|gl(?:pat|dt|rt|ptt|soat|cbt|ft|imt|oas|agent)-[A-Za-z0-9_-]{20,}+|GR1348941[A-Za-z0-9_-]{20,}+)re"
              uR"re(|ATBB[A-Za-z0-9_=.-]{20,}+|ATATT3[A-Za-z0-9_=-]{50,}+)re"
              uR"re(|xox[abeprs]-[A-Za-z0-9-]{10,}+|xapp-[0-9]-[A-Za-z0-9-]{10,}+|xoxe\.xox[bp]-[A-Za-z0-9-]{10,}+)re"
              uR"re(|[MNO][A-Za-z0-9_-]{23,27}\.[A-Za-z0-9_-]{6}\.[A-Za-z0-9_-]{27,40}|[0-9]{8,10}:[A-Za-z0-9_-]{35})re"
              uR"re(|(?:AKIA|ASIA|ABIA|ACCA)[0-9A-Z]{16}|ya29\.[0-9A-Za-z_-]{20,}+|1//0[A-Za-z0-9_-]{40,}+)re"
              uR"re(|do[opr]_v1_[a-f0-9]{64}|HRKU-[A-Za-z0-9_-]{20,}+|nfp_[A-Za-z0-9]{36}|fo1_[A-Za-z0-9_-]{39,}+)re"
              uR"re(|fm[12][ar]?_[A-Za-z0-9+/=_-]{50,}+|vercel_[A-Za-z0-9_-]{24,}+|v1\.0-[a-f0-9]{24}-[a-f0-9]{146})re"
              uR"re(|hv[sb]\.[A-Za-z0-9_-]{24,}+|[A-Za-z0-9]{14}\.atlasv1\.[A-Za-z0-9_=-]{60,}+)re"
              uR"re(|dp\.(?:pt|st|sa|ct|scim|audit)\.[A-Za-z0-9]{40,}+|dapi[a-f0-9]{32})re"
              uR"re(|npm_[A-Za-z0-9]{36}|pypi-Ag[A-Za-z0-9_-]{50,}+|dckr_(?:pat|oat)_[A-Za-z0-9_-]{20,}+)re"
              uR"re(|hf_[A-Za-z]{34}|shp(?:at|ca|pa|ss)_[a-fA-F0-9]{32}|sq0(?:atp|csp)-[0-9A-Za-z_-]{22,43})re"
              uR"re(|EAAA[A-Za-z0-9_-]{60}|sntr[ysu]_[A-Za-z0-9+/=_]{40,}+|gl(?:c|sa)_[A-Za-z0-9+/=_-]{32,}+)re"
              uR"re(|NRAK-[A-Z0-9]{27}|PMAK-[a-f0-9]{24}-[a-f0-9]{34}|lin_api_[A-Za-z0-9]{40})re"
              uR"re(|(?:secret|ntn)_[A-Za-z0-9]{43,}+|figd_[A-Za-z0-9_-]{40,}+|pat[A-Za-z0-9]{14}\.[a-f0-9]{64})re"_s,
              u"(?<=/bot)"_s),
          redactedToken },
        { tokenPattern(uR"re(eyJ[A-Za-z0-9_-]{5,}+\.[A-Za-z0-9_-]{5,}+\.[A-Za-z0-9_-]*+)re"_s), redactedJwt },
    };
    return list;
}

void ruleHits(const QString& text, Hits& hits)
{
    for (const Rule& rule : rules()) {
        eachMatch(rule.expression, text, [&](const QRegularExpressionMatch& m) {
            addHit(hits, m.capturedStart(), m.capturedEnd(), rule.mark);
        });
    }
}

// ---- Putting it together ------------------------------------------------------------------------------------------

Hits hitsIn(const QString& text)
{
    Hits hits;
    keyBlockHits(text, hits);
    keyBodyHits(text, hits);
    assignmentHits(text, hits);
    commandLinesHits(text, hits);
    authorizationHits(text, hits);
    ruleHits(text, hits);
    return hits;
}

// A value masked in one place is masked wherever the text repeats it standing alone: a command line edited in place,
// or typed before its prompt was ready, shows the value beside its name once and bare again. One pass: each run between
// blanks and quotes is looked up once among the masked values.
void repeatHits(const QString& text, Hits& hits)
{
    constexpr qsizetype shortest = 12;
    const auto edge = [](QChar c) { return c.isSpace() || QStringView(u"'\"`()[]{}<>,;=:").contains(c); };
    QHash<QString, QString> marks;
    for (const Hit& hit : std::as_const(hits)) {
        qsizetype start = hit.start;
        qsizetype end = hit.end;
        while (start < end && edge(text.at(start)))
            ++start;
        while (end > start && edge(text.at(end - 1)))
            --end;
        if (end - start >= shortest)
            marks.insert(text.mid(start, end - start), hit.mark.startsWith(u'=') ? hit.mark.mid(1) : hit.mark);
    }
    if (marks.isEmpty())
        return;
    for (qsizetype i = 0; i < text.size();) {
        while (i < text.size() && edge(text.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !edge(text.at(i)))
            ++i;
        if (i - start < shortest)
            continue;
        if (const auto found = marks.constFind(text.mid(start, i - start)); found != marks.cend())
            addHit(hits, start, i, *found);
    }
}

// JSON's escapes read as what they stand for ("http:\/\/", "\"password\"", "\u003d", "\n"), with where each character
// of the result came from in the text (one more entry for the end), so what is found in it is masked in the text.
struct Unescaped
{
    QString text;
    QList<qsizetype> origin;
};

std::optional<Unescaped> unescaped(const QString& text)
{
    if (!text.contains(u'\\'))
        return std::nullopt;
    Unescaped out;
    out.text.reserve(text.size());
    out.origin.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size();) {
        out.origin.append(i);
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 >= text.size()) {
            out.text += c;
            ++i;
            continue;
        }
        const QChar next = text.at(i + 1);
        switch (next.unicode()) {
        case u'n':
            out.text += u'\n';
            break;
        case u'r':
            out.text += u'\r';
            break;
        case u't':
            out.text += u'\t';
            break;
        case u'/':
        case u'"':
        case u'\'':
        case u'\\':
            out.text += next;
            break;
        case u'u': {
            bool ok = false;
            const uint code = i + 6 <= text.size() ? QStringView(text).mid(i + 2, 4).toUInt(&ok, 16) : 0;
            if (ok) {
                out.text += QChar(char16_t(code));
                i += 6;
                continue;
            }
            out.text += c;
            ++i;
            continue;
        }
        default:
            out.text += c;
            ++i;
            continue;
        }
        i += 2;
    }
    out.origin.append(text.size());
    return out;
}

// The text with every hit replaced by its mark; hits that overlap become one, with the first one's mark.
QString applied(const QString& text, Hits hits)
{
    if (hits.isEmpty())
        return text;
    std::sort(hits.begin(), hits.end(),
              [](const Hit& a, const Hit& b) { return a.start != b.start ? a.start < b.start : a.end > b.end; });
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i < hits.size();) {
        const Hit& hit = hits.at(i);
        qsizetype end = hit.end;
        qsizetype next = i + 1;
        while (next < hits.size() && hits.at(next).start < end) {
            end = qMax(end, hits.at(next).end);
            ++next;
        }
        out += QStringView(text).mid(copied, hit.start - copied);
        out += hit.mark;
        copied = end;
        i = next;
    }
    out += QStringView(text).mid(copied);
    return out;
}

// The last position of the escape sequence that starts at `escape`: a control sequence (ESC [ ... final byte), an
// operating system command (ESC ] ... BEL or ESC \\), or an escape of its own (ESC, intermediates, final).
qsizetype escapeEnd(const QString& text, qsizetype escape)
{
    if (escape + 1 >= text.size())
        return escape;
    const char16_t kind = text.at(escape + 1).unicode();
    qsizetype i = escape + 2;
    if (kind == u'[') {
        while (i < text.size() && !(text.at(i).unicode() >= 0x40 && text.at(i).unicode() <= 0x7E))
            ++i;
        return qMin(i, text.size() - 1);
    }
    if (kind == u']') {
        while (i < text.size() && text.at(i) != u'\x07' && !(text.at(i) == u'\\' && text.at(i - 1) == u'\x1b'))
            ++i;
        return qMin(i, text.size() - 1);
    }
    // ESC, any intermediate bytes ("(" of ESC ( B), then one final character.
    i = escape + 1;
    while (i + 1 < text.size() && text.at(i).unicode() >= 0x20 && text.at(i).unicode() <= 0x2F)
        ++i;
    return i;
}

// The text with each lone surrogate replaced by U+FFFD, so the rules may match it unchecked.
QString validUtf16(const QString& text)
{
    if (text.isValidUtf16())
        return text;
    QString valid = text;
    for (qsizetype i = 0; i < valid.size(); ++i) {
        const QChar c = valid.at(i);
        if (c.isHighSurrogate() && i + 1 < valid.size() && valid.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            valid[i] = QChar::ReplacementCharacter;
    }
    return valid;
}

bool bidiFormat(char16_t u)
{
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// At most `maxUnits` code units cut at a grapheme boundary, "..." within the limit; `cutBefore` says the text was
// already cut, so the mark is due even when what is left fits.
QString cutText(const QString& text, qsizetype maxUnits, bool cutBefore)
{
    if (text.size() <= maxUnits && (!cutBefore || text.size() + ellipsis.size() <= maxUnits))
        return cutBefore ? text + ellipsis : text;
    const qsizetype room = qMin(text.size(), maxUnits - ellipsis.size());
    if (room <= 0)
        return ellipsis.left(qMax<qsizetype>(maxUnits, 0));
    // Enough of the text past the cut to know whether the cut is a boundary.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), qMin(text.size(), room + 16));
    finder.setPosition(room);
    qsizetype end = finder.isAtBoundary() ? room : finder.toPreviousBoundary();
    if (end < 0)
        end = 0;
    return text.left(end) + ellipsis;
}

// Masking a huge field costs its whole length: only a prefix that surely holds what is kept is masked. It ends at a
// line break where it can, so no secret but a key block (masked to the end) is cut in two.
std::pair<QString, bool> prefixFor(const QString& text, qsizetype maxUnits)
{
    const qsizetype window = maxUnits * 4 + 64;
    if (text.size() <= window)
        return { text, false };
    const qsizetype lineEnd = text.lastIndexOf(u'\n', window);
    return { text.left(lineEnd > maxUnits ? lineEnd : window), true };
}
} // namespace

QString Redaction::mask(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QString valid = validUtf16(text);
    Hits hits = hitsIn(valid);
    if (std::optional<Unescaped> plain = unescaped(valid)) {
        // An escape may have made a lone surrogate.
        const QString plainText = validUtf16(plain->text);
        for (const Hit& hit : hitsIn(plainText))
            hits.append({ plain->origin.at(hit.start), plain->origin.at(hit.end), hit.mark });
    }
    repeatHits(valid, hits);
    return applied(valid, std::move(hits));
}

QString Redaction::redactSensitive(const QString& text)
{
    return mask(text).trimmed();
}

QString Redaction::withoutControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == u'\r') {
            // CR LF is one line break; a CR alone (a progress line written over) starts a line too.
            if (i + 1 >= text.size() || text.at(i + 1) != u'\n')
                out += u'\n';
            continue;
        }
        if (u == 0x1B) {
            i = escapeEnd(text, i);
            continue;
        }
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u <= 0x9F) || bidiFormat(u))
            continue;
        out += text.at(i);
    }
    return out;
}

QString Redaction::cut(const QString& text, qsizetype maxUnits)
{
    return cutText(text, maxUnits, false);
}

QString Redaction::packetText(const QString& text, qsizetype maxUnits)
{
    const auto [prefix, cutBefore] = prefixFor(withoutControls(text), maxUnits);
    return cutText(mask(prefix), maxUnits, cutBefore);
}

QString Redaction::packetLine(const QString& text, qsizetype maxUnits)
{
    const auto [prefix, cutBefore] = prefixFor(withoutControls(text), maxUnits);
    QString masked = mask(prefix);
    masked.replace(u'\n', u' ').replace(u'\t', u' ');
    return cutText(masked, maxUnits, cutBefore);
}
