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
// "psk" is a Wi-Fi network's pre-shared key (wpa_supplicant's "psk=", nmcli's "802-11-wireless-security.psk").
const QStringList keyWords { u"password"_s, u"passwd"_s, u"pwd"_s,        u"pass"_s, u"secret"_s,
                             u"token"_s,    u"apikey"_s, u"passphrase"_s, u"psk"_s };
// Glued to the word before them ("PGPASSWORD", "dbpassword", "clienttoken", "accesskey").
const QStringList gluedEndings { u"password"_s,   u"passwd"_s,    u"secret"_s,    u"token"_s,     u"apikey"_s,
                                 u"passphrase"_s, u"secretkey"_s, u"accesskey"_s, u"privatekey"_s };
// Words that name a secret only with a value that looks random: "auth: true" and "credentials: include" are
// settings, "auth": "dXNlcjpwYXNz..." is one.
const QStringList weakWords { u"auth"_s, u"credential"_s, u"credentials"_s, u"creds"_s };
// A last word that makes the name one about a secret rather than the secret: TOKEN_TYPE, PASSWORD_FILE,
// SSH_AUTH_SOCK, token_expires_in, openssl's extendedKeyUsage and authorityKeyIdentifier.
const QStringList qualifierWords {
    u"type"_s,   u"types"_s,    u"count"_s,  u"name"_s,    u"names"_s,  u"url"_s,        u"uri"_s,      u"endpoint"_s,
    u"path"_s,   u"file"_s,     u"dir"_s,    u"env"_s,     u"var"_s,    u"length"_s,     u"len"_s,      u"size"_s,
    u"limit"_s,  u"ttl"_s,      u"expiry"_s, u"expires"_s, u"in"_s,     u"at"_s,         u"hint"_s,     u"field"_s,
    u"header"_s, u"prefix"_s,   u"format"_s, u"method"_s,  u"mode"_s,   u"version"_s,    u"label"_s,    u"policy"_s,
    u"scope"_s,  u"scopes"_s,   u"kind"_s,   u"sock"_s,    u"socket"_s, u"enabled"_s,    u"required"_s, u"id"_s,
    u"user"_s,   u"username"_s, u"host"_s,   u"port"_s,    u"store"_s,  u"provider"_s,   u"command"_s,  u"cmd"_s,
    u"urls"_s,   u"uris"_s,     u"paths"_s,  u"files"_s,   u"usage"_s,  u"identifier"_s, u"flags"_s,    u"mgmt"_s,
};
// "KEY" after these words names no secret: a cache key, a sort key, a public key.
const QStringList keyQualifiers { u"cache"_s,  u"sort"_s,  u"primary"_s,     u"foreign"_s,     u"partition"_s,
                                  u"public"_s, u"host"_s,  u"routing"_s,     u"idempotency"_s, u"lookup"_s,
                                  u"object"_s, u"row"_s,   u"index"_s,       u"unique"_s,      u"composite"_s,
                                  u"shard"_s,  u"group"_s, u"translation"_s, u"i18n"_s,        u"dedup"_s,
                                  u"map"_s,    u"dict"_s,  u"hash"_s,        u"range"_s,       u"shortcut"_s };

// Weak names hold a secret only with a value that looks generated; a bare "key" (KeyOnly) with one that surely does.
enum class Strength { None, KeyOnly, Weak, Strong };

Strength wordStrength(const QList<Word>& words, qsizetype index)
{
    const Word& word = words.at(index);
    if (keyWords.contains(word.text))
        return Strength::Strong;
    if (weakWords.contains(word.text))
        return Strength::Weak;
    // "KEY" names a secret after another word: API_KEY, access-key, AccessKeyId, but not cache_key or "keyboard". Alone
    // it may name anything: a sort key, a translation key.
    if (word.text == QLatin1String("key")) {
        if (index == 0)
            return Strength::KeyOnly;
        return !keyQualifiers.contains(words.at(index - 1).text) ? Strength::Strong : Strength::None;
    }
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
    // The shell's last working directory. Its "PWD" holds a path, which is kept as a path; a connection string's
    // "Pwd=" holds a password.
    if (name.compare(u"OLDPWD"_s, Qt::CaseInsensitive) == 0)
        return Strength::None;
    // Most names hold none of the key words' stems: they are turned away before being split into words.
    static const QStringList stems { u"pass"_s, u"pwd"_s,  u"secret"_s, u"token"_s,
                                     u"key"_s,  u"auth"_s, u"cred"_s,   u"psk"_s };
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
bool standIn(QStringView value)
{
    if (value.isEmpty())
        return true;
    const QChar first = value.front();
    if (first == u'$' || first == u'%' || first == u'<' || first == u'{' || first == u'[')
        return true;
    if (std::all_of(value.begin(), value.end(), [first](QChar c) { return c == first; }))
        return true;
    static const QStringList words { u"null"_s,     u"none"_s,     u"true"_s,   u"false"_s, u"undefined"_s,
                                     u"required"_s, u"optional"_s, u"bearer"_s, u"basic"_s, u"redacted"_s };
    return words.contains(value.toString().toLower());
}

// A stand-in, or a key word in a secret's place, as prose and code write it ("-p password", "user:token").
bool placeholder(QStringView value)
{
    static const QStringList words { u"password"_s, u"passwd"_s, u"secret"_s, u"token"_s };
    return standIn(value) || words.contains(value.toString().toLower());
}

// A path ("/run/secrets/db", "~/.pgpass", "./key.pem").
bool pathLike(QStringView value)
{
    return value.startsWith(u'/') || value.startsWith(u"~/") || value.startsWith(u"./") || value.startsWith(u"../");
}

// Type names written after a name and a colon in typed code ("apiKey: string", Flow's "password: ?string", Python's
// "password: str").
bool typeName(QStringView value)
{
    static const QStringList types { u"string"_s, u"number"_s,  u"boolean"_s,   u"bigint"_s, u"symbol"_s,
                                     u"object"_s, u"unknown"_s, u"undefined"_s, u"str"_s,    u"bytes"_s };
    if (value.startsWith(u'?'))
        value = value.mid(1);
    return types.contains(value.toString().toLower());
}

// Letters, digits and "_", segments joined by single dots: what a variable or a member access reads like, and also
// a passphrase of joined words ("correct_horse_battery", "hunter.two.three").
bool identifierShaped(QStringView value)
{
    if (!isAsciiLetter(value.front()) && value.front() != u'_')
        return false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'.' && i + 1 < value.size() && value.at(i + 1) != u'.')
            continue;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'_')
            return false;
    }
    return true;
}

// Three or more words of letters, however joined: a passphrase ("correct_horse_battery", "hunterTwoThree").
bool joinedWords(QStringView value)
{
    const QList<Word> words = wordsOf(value);
    return std::count_if(words.begin(), words.end(),
                         [](const Word& word) { return word.text.size() >= 3 && isAsciiLetter(word.text.front()); })
        >= 3;
}

// Where an assigned value stands: in code or a command line, tight or in code spacing ("name: value", "name = value"),
// a word of its own on a command line ("echo POSTGRES_PASSWORD=qwe12", "make DB_PASS=pw"), or on a line or in a
// string that is the assignment alone (a configuration file's, env's output), where a bare word is the value itself
// and not a variable.
enum class Stands { InCode, CodeSpacing, Word, Alone };

// Code that stands for a secret rather than holding one: a type annotation, a variable or member that names a secret
// ("db_password", "make_key", "self.password", "settings.SECRET_KEY"), a member of an object that holds settings
// ("process.env.X", "config.db.pw"), or, in code spacing, an identifier that code punctuation or an operator follows
// ("{ password: pw, ...", "key = base + suffix"). Standing alone only a type name or a member access is code. Other
// joined words are a passphrase, whatever joins them ("correct_horse_battery", "hunter.two.three").
bool codeValue(QStringView value, Stands stands, QChar after)
{
    static const QStringList receivers { u"self"_s,    u"this"_s,     u"cls"_s,     u"process"_s, u"os"_s,
                                         u"sys"_s,     u"env"_s,      u"environ"_s, u"config"_s,  u"conf"_s,
                                         u"cfg"_s,     u"settings"_s, u"options"_s, u"opts"_s,    u"args"_s,
                                         u"params"_s,  u"props"_s,    u"request"_s, u"req"_s,     u"ctx"_s,
                                         u"context"_s, u"window"_s,   u"app"_s };
    if (typeName(value))
        return true;
    if (!identifierShaped(value))
        return false;
    // A name that a comma or a closing parenthesis follows is passed on, as a call's argument is: a keyword argument
    // on its own line ("    password=password,"), "connect(host, password=pw)".
    if (after == u',' || after == u')')
        return true;
    if (stands == Stands::CodeSpacing && QStringView(u";}|&?+-*/%=!").contains(after))
        return true;
    const qsizetype dot = value.indexOf(u'.');
    if (dot >= 0) {
        if (receivers.contains(value.left(dot).toString().toLower()))
            return true;
        // Words of a passphrase are small letters and digits; names of code have capitals or "_" ("Keyword.Namespace",
        // "_ffi.NULL"), or a member that names a secret.
        for (const QStringView segment : value.split(u'.')) {
            const bool plain = std::all_of(segment.begin(), segment.end(),
                                           [](QChar c) { return (c >= u'a' && c <= u'z') || isAsciiDigit(c); });
            if (!plain || nameStrength(segment) != Strength::None)
                return true;
        }
        return false;
    }
    // Standing alone a bare word is the value itself, also one that names a secret ("password = MySecretPassword").
    if (stands == Stands::Alone)
        return false;
    // A variable: two or more words and no digit, one of them a key word ("db_password", "make_key"), or too few
    // or too short to be a passphrase and too plain to be generated ("index_info", "c_void_p", "AUTH_HEADER").
    if (std::any_of(value.begin(), value.end(), isAsciiDigit) || wordsOf(value).size() < 2)
        return false;
    return nameStrength(value) != Strength::None || (!joinedWords(value) && !looksRandom(value));
}

// Words of letters, each capital starting a word of small letters.
bool casedWords(QStringView value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (!isAsciiLetter(c) || (c.isUpper() && (i + 1 >= value.size() || !value.at(i + 1).isLower())))
            return false;
    }
    return true;
}

// camelCase of words ("trustedHosts", "sameOrigin"): a setting's value, not a generated one.
bool camelWords(QStringView value)
{
    return !value.isEmpty() && value.front().isLower() && casedWords(value);
}

// What a type annotation names: PascalCase words ("SecretString", "Promise") or a type alias's capitals joined by "_"
// ("PRIVATE_KEY_TYPES", "_ALLOWED_KEY_TYPES").
bool typeShaped(QStringView value)
{
    if (!value.isEmpty() && value.front().isUpper() && casedWords(value))
        return true;
    qsizetype start = 0;
    while (start < value.size() && value.at(start) == u'_')
        ++start;
    const QStringView name = value.mid(start);
    return !name.isEmpty() && name.contains(u'_')
        && std::all_of(name.begin(), name.end(), [](QChar c) { return (c >= u'A' && c <= u'Z') || c == u'_'; });
}

// Surely generated, for a bare "key": capitals, small letters and digits, or 32 or more hex digits.
bool looksGenerated(QStringView value)
{
    bool upper = false;
    bool lower = false;
    bool digit = false;
    bool hex = true;
    for (const QChar c : value) {
        upper = upper || (c >= u'A' && c <= u'Z');
        lower = lower || (c >= u'a' && c <= u'z');
        digit = digit || isAsciiDigit(c);
        hex = hex && (isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    }
    if (value.contains(u'.') || value.contains(u':'))
        return false;
    return (value.size() >= 12 && upper && lower && digit) || (hex && value.size() >= 32);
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

// A full line of a key's body: 40 to 72 base64 characters (keys are written 64 or 70 to a line, never wider than 72;
// the base64 tool writes 76) with capitals, small letters and digits (a column of hex digests has no capitals).
bool keyBodyLine(QStringView line)
{
    if (line.size() < 40 || line.size() > 72 || !base64Only(line))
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

// The start of a picture's, a document's or a compressed file's data in base64 (PNG, JPEG, GIF, WebP, SVG, PDF,
// gzip): data wrapped over lines, not a key.
bool mediaData(QStringView line)
{
    static const QStringList starts { u"iVBORw0KGgo"_s, u"/9j/"_s,    u"R0lGOD"_s, u"UklGR"_s, u"PHN2Zy"_s,
                                      u"PD94bWwg"_s,    u"JVBERi0"_s, u"AAAA"_s,   u"H4sI"_s };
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

// What ends an unquoted value at once: white space, quotes, and what opens code (a call, an index, a generic, a block).
bool stopsValue(QChar c)
{
    static const QString stops = u" \t\r\n\"'`([{<>\\"_s;
    return stops.contains(c);
}

// What closes or separates in code, a shell line, a query or a connection string; inside a value it is one of a
// password's characters ("Tr0ub4dor&3").
bool separatesValue(QChar c)
{
    static const QString separators = u"&;,|)]}"_s;
    return separators.contains(c);
}

// A field of a connection string, a query or a list of options starts at `at`: a name and "=" ("Database=app",
// "User Id=sa", "uid=0").
bool fieldStarts(const QString& text, qsizetype at)
{
    constexpr qsizetype longestName = 64;
    if (at >= text.size() || !isAsciiLetter(text.at(at)))
        return false;
    qsizetype i = at;
    while (i < text.size() && i - at < longestName
           && (text.at(i).isLetterOrNumber() || text.at(i) == u'_' || text.at(i) == u'.' || text.at(i) == u'-'
               || text.at(i) == u' '))
        ++i;
    return i < text.size() && text.at(i) == u'=';
}

// Where an unquoted value that starts at `start` ends. A separator ends it only before a blank, the line's end, another
// stop or separator ("a&&b", "f(x));"), or the next field ("Pwd=pw;Database=app", "?token=t&page=2"); a closing
// bracket also before any other mark ("password=None):").
qsizetype unquotedValueEnd(const QString& text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size() && !stopsValue(text.at(end))) {
        const QChar c = text.at(end);
        if (separatesValue(c)) {
            const qsizetype next = end + 1;
            const bool closing = c == u')' || c == u']' || c == u'}';
            if (end == start || next >= text.size() || stopsValue(text.at(next)) || separatesValue(text.at(next))
                || (closing && !text.at(next).isLetterOrNumber()) || fieldStarts(text, next))
                break;
        }
        ++end;
    }
    return end;
}

// A list of plain words ("keyid,issuer", "critical,timeStamping"): a setting's choices, not a password.
bool wordList(QStringView value)
{
    if (!value.contains(u','))
        return false;
    for (const QStringView word : value.split(u','))
        if (word.isEmpty() || !std::all_of(word.begin(), word.end(), isAsciiLetter))
            return false;
    return true;
}

// Only blanks stand before `at` on its line, or the "> " a shell shows before a line of a here-document: the line is
// an assignment of its own (a configuration file's, an environment's), not code or a command around one.
bool startsItsLine(const QString& text, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && isBlank(text.at(i - 1)))
        --i;
    if (i > 0 && text.at(i - 1) == u'>') {
        --i;
        while (i > 0 && isBlank(text.at(i - 1)))
            --i;
    }
    return i == 0 || text.at(i - 1) == u'\n';
}

// Only blanks and a shell's prompt ("remy@vm:~$", "bash-5.2$", "#") stand before `at` on its line: a command typed
// at the prompt starts there.
bool startsAfterPrompt(const QString& text, qsizetype at)
{
    constexpr qsizetype longestPrompt = 96;
    qsizetype i = at;
    while (i > 0 && isBlank(text.at(i - 1)))
        --i;
    if (i == at || i == 0 || !QStringView(u"$#%").contains(text.at(i - 1)))
        return false;
    qsizetype start = i - 1;
    while (start > 0 && !text.at(start - 1).isSpace() && i - start < longestPrompt)
        --start;
    return startsItsLine(text, start);
}

// Where an assignment that starts at `at` stands on its line.
enum class LineStart { Inside, Alone, ShellWord };

// The word that ends at `end` hands the assignment after it to a command's environment: env's, and a container
// tool's "-e", "--env" and "--build-arg" (glued with "=" too).
bool environmentWord(const QString& text, qsizetype end)
{
    static const QStringList words { u"env"_s, u"-e"_s, u"--env"_s, u"--build-arg"_s };
    QStringView before = QStringView(text).left(end);
    if (before.endsWith(u"--env=") || before.endsWith(u"--build-arg="))
        before.chop(1);
    return std::any_of(words.begin(), words.end(), [before](const QString& word) {
        return before.endsWith(word)
            && (before.size() == word.size() || before.at(before.size() - word.size() - 1).isSpace());
    });
}

// The assignment that starts at `at` is its line's own: past blanks, only the "> " of a here-document's line, the
// "export" a .env file may put before a name, the "declare -x" that "export -p" shows or the "- " of a YAML list's
// item ("  - POSTGRES_PASSWORD=admin" in a compose file) stands before it on its line (Alone). It is a shell word of
// its own after a shell's prompt (a command typed there) and where env or a container tool's "-e" takes it.
LineStart assignmentLineStart(const QString& text, qsizetype at)
{
    qsizetype start = at;
    qsizetype i = at;
    while (i > 0 && isBlank(text.at(i - 1)))
        --i;
    if (environmentWord(text, i))
        return LineStart::ShellWord;
    if (i < at) {
        const QStringView before = QStringView(text).left(i);
        if (before.endsWith(u"export"))
            start = i - 6;
        else if (before.endsWith(u"declare -x") || before.endsWith(u"typeset -x"))
            start = i - 10;
        else if (before.endsWith(u'-') && (i == 1 || text.at(i - 2).isSpace()))
            start = i - 1;
    }
    if (startsItsLine(text, start))
        return LineStart::Alone;
    return startsAfterPrompt(text, start) ? LineStart::ShellWord : LineStart::Inside;
}

// A member of the object's own ("self.password", "this.token"): the line is code that sets it.
bool ownMember(QStringView name)
{
    static const QStringList owners { u"self"_s, u"this"_s, u"cls"_s };
    const qsizetype dot = name.indexOf(u'.');
    return dot > 0 && owners.contains(name.left(dot));
}

// The quote that opens a string just before `at`, past blanks, at the start of a word ("echo 'password = ...'",
// LINE="..."); none when there is no quote or it closes a string before.
QChar openingQuote(const QString& text, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && isBlank(text.at(i - 1)))
        --i;
    if (i == 0 || !QStringView(u"\"'`").contains(text.at(i - 1)))
        return {};
    const qsizetype quote = i - 1;
    if (quote > 0 && !text.at(quote - 1).isSpace() && text.at(quote - 1) != u'=')
        return {};
    return text.at(quote);
}

// The end of `at`'s line, or one of `quotes` before it (the end of a string the line stands in), before blanks and a
// carriage return.
qsizetype lineEndBefore(const QString& text, qsizetype at, QStringView quotes)
{
    qsizetype end = at;
    while (end < text.size() && text.at(end) != u'\n' && !quotes.contains(text.at(end)))
        ++end;
    while (end > at && (isBlank(text.at(end - 1)) || text.at(end - 1) == u'\r'))
        --end;
    return end;
}

// The word before `at` on its line, past blanks: the "API" of "API key: ...".
QStringView wordBefore(const QString& text, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && isBlank(text.at(end - 1)))
        --end;
    qsizetype start = end;
    while (start > 0 && end - start < 16 && isAsciiLetter(text.at(start - 1)))
        --start;
    return QStringView(text).mid(start, end - start);
}

// A name followed by a colon at `colon` names a file, not a secret: a place in a diagnostic
// ("src/auth/TokenStore.cpp:42:23: error", "token.go:42 +0x1d", a path's ":line"), or a file's label in a tool's
// message ("TokenStore.cpp: In member function", file's "token.txt: ASCII text"). A file's name ends in an extension
// that names no secret ("app.secret" is a setting); a path without one only with a line number
// ("/run/secrets/db_password:hunter2" is grep's line of a file).
bool fileLabel(const QString& text, qsizetype nameStart, QStringView name, qsizetype colon)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QStringView extension = dot > 0 ? name.mid(dot + 1) : QStringView();
    const bool named = !extension.isEmpty() && extension.size() <= 5 && isAsciiLetter(extension.front())
        && std::all_of(extension.begin(), extension.end(), [](QChar c) { return c.isLetterOrNumber(); })
        && nameStrength(extension) == Strength::None;
    const bool path = nameStart > 0 && text.at(nameStart - 1) == u'/';
    if (!named && !path)
        return false;
    qsizetype digits = colon + 1;
    while (digits < text.size() && isAsciiDigit(text.at(digits)))
        ++digits;
    if (digits > colon + 1)
        return digits >= text.size() || !text.at(digits).isLetterOrNumber();
    return named && colon + 1 < text.size() && isBlank(text.at(colon + 1));
}

// What follows "passwd: " at `at` is a program's message of several words ("passwd: password updated
// successfully", "chpasswd: (user bob) pam_chauthtok() failed") or nsswitch.conf's sources for the database
// ("passwd: files systemd"), not a password.
bool passwdMessage(const QString& text, qsizetype at)
{
    static const QStringList sources { u"files"_s, u"compat"_s, u"db"_s,      u"systemd"_s, u"sss"_s,
                                       u"ldap"_s,  u"nis"_s,    u"winbind"_s, u"cache"_s };
    const QStringView rest = QStringView(text).mid(at, lineEndBefore(text, at, {}) - at);
    return std::any_of(rest.begin(), rest.end(), isBlank) || sources.contains(rest.toString());
}

// A test runner's count of passed tests ("Pass: 12, Fail: 0, Skip: 1", "pass: 3/3 tests", automake's "# PASS:  2",
// "pass=3 fail=0"): a ratio after "pass", or a number with another result counted on its line or the line before or
// after. A number alone under the name is a password.
bool testCount(const QString& text, QStringView name, QStringView value, qsizetype at)
{
    if (name.compare(u"pass"_s, Qt::CaseInsensitive) != 0 && name.compare(u"xpass"_s, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype slash = value.indexOf(u'/');
    const auto number = [](QStringView digits) {
        return !digits.isEmpty() && digits.size() <= 9 && std::all_of(digits.begin(), digits.end(), isAsciiDigit);
    };
    if (slash >= 0)
        return number(value.left(slash)) && number(value.mid(slash + 1));
    if (!number(value))
        return false;
    static const QRegularExpression other
        = pattern(uR"re(\b(?:fail(?:ed|ures?+)?+|skip(?:ped)?+|errors?+|total|todo|xfail)[ \t]*+[:=])re"_s,
                  QRegularExpression::CaseInsensitiveOption);
    // The line and its neighbours, no further than a summary's lines reach.
    constexpr qsizetype reach = 256;
    const qsizetype least = qMax<qsizetype>(0, at - reach);
    const qsizetype most = qMin(text.size(), at + reach);
    qsizetype from = at;
    for (int breaks = 0; from > least && (text.at(from - 1) != u'\n' || ++breaks < 2);)
        --from;
    qsizetype to = at;
    for (int breaks = 0; to < most && (text.at(to) != u'\n' || ++breaks < 2);)
        ++to;
    return other.match(QStringView(text).mid(from, to - from)).hasMatch();
}

// A label ends just before `at`, past blanks: a word or a scope and a colon ("docs: ", "fix(auth): ", "WARN: ").
bool labelBefore(const QString& text, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && isBlank(text.at(i - 1)))
        --i;
    return i < at && i >= 2 && text.at(i - 1) == u':' && (text.at(i - 2).isLetterOrNumber() || text.at(i - 2) == u')');
}

struct Program;
const Program* programNamed(QStringView word);

// A command starts at `at`: a program by its path ("./deploy.sh") or by a name known here, one given an option
// ("psql -h db"), or another of the shell's assignments before it ("A=1 B=2 make").
bool commandFollows(const QString& text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    const QStringView word = QStringView(text).mid(at, end - at);
    if (word.isEmpty())
        return false;
    if (pathLike(word) || programNamed(word))
        return true;
    const qsizetype equals = word.indexOf(u'=');
    if (equals > 0 && identifierShaped(word.left(equals)))
        return true;
    qsizetype next = end;
    while (next < text.size() && isBlank(text.at(next)))
        ++next;
    return next > end && next + 1 < text.size() && text.at(next) == u'-'
        && (isAsciiLetter(text.at(next + 1)) || text.at(next + 1) == u'-');
}

// Whether `value`, assigned to a name of `strength`, is a secret to mask. Standing alone it is one however short or
// whatever it says ("POSTGRES_PASSWORD=admin", "password = Password"): only a reference or a stand-in stays there. A
// word of a command line is one however short ("echo POSTGRES_PASSWORD=qwe12"), but for the key word itself. Elsewhere
// a short word or a key word is more often prose or code.
bool secretValue(Strength strength, QStringView value, bool quoted, Stands stands, QChar after)
{
    const bool notOne = stands == Stands::Alone ? standIn(value)
        : stands == Stands::Word                ? placeholder(value)
                                                : value.size() < 6 || placeholder(value);
    if (notOne)
        return false;
    // A call, an index or a generic type ("issue_token(user)", "os.environ[", "Promise<string>"), a path, code.
    if (!quoted
        && (after == u'(' || after == u'[' || after == u'<' || pathLike(value) || codeValue(value, stands, after)))
        return false;
    switch (strength) {
    case Strength::Strong:
        return true;
    // "auth: true" and "credentials: include" are settings; generated values and passphrases of joined words are not.
    case Strength::Weak:
        return (looksRandom(value) && !camelWords(value)) || joinedWords(value);
    case Strength::KeyOnly:
        return looksGenerated(value);
    case Strength::None:
        break;
    }
    return false;
}

// name = value, name: value, "name": "value", name := value, name => value; a quoted value whole with its spaces.
// The name's words decide; a value that is code, a path or a stand-in stays. A name right after "//" is the user of
// an address ("https://__token__:pw@host"), whose password the address rule masks; "a::b" is a path of code.
void assignmentHits(const QString& text, Hits& hits)
{
    // nmcli's setting groups are named after their standards ("802-11-wireless-security.psk", "802-1x.password").
    static const QRegularExpression head = pattern(
        uR"re((?<![\w.$-])(?<!//)(["']?)((?:802-[\w-]++\.)?[A-Za-z_][\w.-]*+)(["']?)([ \t]*+(?::=|=>|:(?!:)|=)[ \t]*+))re"_s);
    qsizetype resumeAt = 0;
    eachMatch(head, text, [&](const QRegularExpressionMatch& m) {
        if (m.capturedStart() < resumeAt)
            return;
        Strength strength = nameStrength(m.capturedView(2));
        if (strength == Strength::None)
            return;
        const QStringView separator = m.capturedView(4);
        if (m.capturedView(1).isEmpty() && m.capturedView(3).isEmpty() && separator.startsWith(u':')) {
            const QStringView name = m.capturedView(2);
            if (fileLabel(text, m.capturedStart(2), name, m.capturedStart(4)))
                return;
            if (separator.size() > 1 && name.endsWith(u"passwd") && passwdMessage(text, m.capturedEnd()))
                return;
        }
        // "API key: ...", "private key = ...".
        if (strength == Strength::KeyOnly && m.capturedView(1).isEmpty()) {
            static const QStringList kinds { u"api"_s, u"secret"_s, u"private"_s, u"access"_s };
            if (kinds.contains(wordBefore(text, m.capturedStart()).toString().toLower()))
                strength = Strength::Strong;
        }
        const qsizetype at = m.capturedEnd();
        qsizetype valueStart = at;
        qsizetype valueEnd = at;
        bool quoted = false;
        if (at < text.size() && (text.at(at) == u'"' || text.at(at) == u'\'')) {
            // A quote before a blank or what ends a shell's command closes the string that holds the name, a
            // prompt's ("read -p 'Password: ' pw", "read -sp 'Password: ';") or a message's: no value follows there.
            if (at + 1 < text.size() && QStringView(u" \t;|&)").contains(text.at(at + 1)))
                return;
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
        } else if (at + 1 < text.size() && text.at(at) == u'{' && text.at(at + 1) != u'{' && m.capturedStart() > 0
                   && text.at(m.capturedStart() - 1) == u';') {
            // A connection string's field in braces ("...;Pwd={a;b}"), where "}}" stands for "}".
            qsizetype close = at + 1;
            while (close < text.size() && text.at(close) != u'\n'
                   && (text.at(close) != u'}' || (close + 1 < text.size() && text.at(close + 1) == u'}'))) {
                close += text.at(close) == u'}' ? 2 : 1;
            }
            valueStart = at + 1;
            valueEnd = qMin(close, text.size());
            quoted = true;
        } else {
            valueEnd = unquotedValueEnd(text, at);
        }
        const QStringView value = QStringView(text).mid(valueStart, valueEnd - valueStart);
        // What follows the value on its line, past blanks.
        qsizetype next = valueEnd;
        while (next < text.size() && isBlank(text.at(next)))
            ++next;
        const QChar after = next < text.size() ? text.at(next) : QChar();
        const bool spaced = separator.size() > 1 && isBlank(separator.back());
        // A line or a string that is the assignment alone is a line of a configuration file or of env's output, not
        // code: an unquoted value runs to the end of the line or to the quote that closes the string ("password =
        // correct horse battery", "DB_PASS=Two words", "echo 'pw = a;b' >> app.ini"), and whatever its shape only a
        // call, a member access (also of the name: "self.password = value") or a type annotation is code there
        // ("token = makeToken;" holds a value). A shell word of its own (typed after a prompt, given to env or "-e")
        // is the same, but the shell ends its value at a blank, and a command may follow. "NAME= command" is the
        // shell's empty value before a command.
        const QChar opened = m.capturedView(3).isEmpty() ? openingQuote(text, m.capturedStart(2)) : QChar();
        // A quoted key with a bare word after it is code's ("'password': password,"), not a file's string.
        const LineStart lineStart = assignmentLineStart(text, m.capturedStart());
        const bool quotedName = !m.capturedView(1).isEmpty() && !m.capturedView(3).isEmpty();
        const bool ownLine = !(separator.startsWith(u'=') && spaced) && !ownMember(m.capturedView(2))
            && (!opened.isNull() || (lineStart != LineStart::Inside && (!quotedName || quoted)));
        const bool alone = ownLine && !quoted
            && (!opened.isNull() || (m.capturedView(1).isEmpty() && lineStart == LineStart::Alone));
        // NAME=value after a blank is a word of a command line: the shell's assignment, or echo's argument.
        const bool shellWord = separator == u"=" && m.capturedView(1).isEmpty() && m.capturedStart() > 0
            && isBlank(text.at(m.capturedStart() - 1));
        const Stands stands = ownLine ? Stands::Alone
            : spaced                  ? Stands::CodeSpacing
            : shellWord               ? Stands::Word
                                      : Stands::InCode;
        // "secret: SecretString;": a type's name after a colon, with code's punctuation after it.
        // A type of strings needs no punctuation to be one ("password: SecretStr" in a settings class).
        const bool annotation = alone && separator.trimmed() == u":" && typeShaped(value)
            && (QStringView(u";,|&=)").contains(after) || value.endsWith(u"Str") || value.endsWith(u"String"));
        // "token = base + suffix": an operator between blanks makes an expression of code, where a password's own
        // punctuation is part of it ("Tr0ub4dor&3").
        const bool expression = !quoted && next > valueEnd && next + 1 < text.size()
            && QStringView(u"+-*/%|&?=<>").contains(after) && isBlank(text.at(next + 1));
        resumeAt = valueEnd;
        // The shell's working directory is a path, quoted too: declare -x PWD="/home/remy".
        const bool workingDirectory = pathLike(value) && m.capturedView(2).compare(u"PWD"_s, Qt::CaseInsensitive) == 0;
        // "docs: password: rotate yearly", "Error: password: too short": after a label, a word of small letters that
        // more words follow is a sentence's.
        const bool prose = stands == Stands::CodeSpacing && separator.trimmed() == u":" && !quoted && next > valueEnd
            && isAsciiLetter(after) && after.isLower()
            && std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'a' && c <= u'z'; })
            && labelBefore(text, m.capturedStart());
        if (value.isEmpty() || workingDirectory || annotation || expression || prose
            || (!alone && !quoted && wordList(value)) || testCount(text, m.capturedView(2), value, valueStart)
            || !secretValue(strength, value, quoted, stands, after))
            return;
        // "API_TOKEN=zzz999 ./deploy.sh --prod": the shell's assignment for the command after it, which stays.
        const bool beforeCommand = separator == u"=" && next > valueEnd && commandFollows(text, next);
        if (alone && !beforeCommand)
            valueEnd
                = qMax(valueEnd, lineEndBefore(text, valueEnd, opened.isNull() ? u"\"'`" : QStringView(&opened, 1)));
        resumeAt = valueEnd;
        // A quoted JSON or YAML key keeps its separator and quotes; a bare name reads NAME=[redacted], and the
        // closing quote of its value stays after the mark.
        if (!m.capturedView(1).isEmpty() && !m.capturedView(3).isEmpty())
            addHit(hits, valueStart, valueEnd, redacted);
        else
            addHit(hits, m.capturedEnd(2), valueEnd, u"="_s + redacted);
    });
}

// <password>value</password>, <db.password>...</db.password>: an element named like a secret, its text on one line.
void elementHits(const QString& text, Hits& hits)
{
    static const QRegularExpression open = pattern(uR"re(<([A-Za-z_][\w.:-]{0,63}+)(?:[ \t][^<>\n]{0,256}+)?>)re"_s);
    eachMatch(open, text, [&](const QRegularExpressionMatch& m) {
        const QStringView name = m.capturedView(1);
        const Strength strength = nameStrength(name);
        if (strength == Strength::None)
            return;
        const qsizetype valueStart = m.capturedEnd();
        qsizetype valueEnd = valueStart;
        while (valueEnd < text.size() && text.at(valueEnd) != u'<' && text.at(valueEnd) != u'\n')
            ++valueEnd;
        const QStringView close = QStringView(text).mid(valueEnd);
        if (!close.startsWith(u"</") || !close.mid(2).startsWith(name) || !close.mid(2 + name.size()).startsWith(u'>'))
            return;
        // An element on a line of its own is a configuration file's (Maven's settings.xml): its text is a value.
        const qsizetype elementStart = m.capturedStart();
        const bool ownLine = startsItsLine(text, elementStart) || !openingQuote(text, elementStart).isNull();
        const QStringView value = QStringView(text).mid(valueStart, valueEnd - valueStart).trimmed();
        if (secretValue(strength, value, false, ownLine ? Stands::Alone : Stands::InCode, QChar()))
            addHit(hits, valueStart, valueEnd, redacted);
    });
}

// ---- Cookies ------------------------------------------------------------------------------------------------------

// A cookie that lets its holder act as the user: one named for a session or a login ("sessionid", "PHPSESSID",
// "connect.sid", "remember_user_token"), or one that looks generated. "theme=dark" is a setting.
bool secretCookie(QStringView name, QStringView value)
{
    if (standIn(value))
        return false;
    static const QStringList words { u"sess"_s, u"auth"_s, u"token"_s, u"login"_s,  u"remember"_s,
                                     u"jwt"_s,  u"csrf"_s, u"xsrf"_s,  u"secret"_s, u"pass"_s };
    const QString lower = name.toString().toLower();
    return lower.endsWith(u"sid")
        || std::any_of(words.begin(), words.end(), [&lower](const QString& word) { return lower.contains(word); })
        || looksRandom(value);
}

// The values of the "name=value" pairs from `start` to `end`, separated by ";": every pair's, or only the first's (the
// attributes of a Set-Cookie header follow it).
void cookiePairsHits(const QString& text, qsizetype start, qsizetype end, bool firstOnly, Hits& hits)
{
    for (qsizetype at = start; at < end;) {
        qsizetype pairEnd = at;
        while (pairEnd < end && text.at(pairEnd) != u';')
            ++pairEnd;
        qsizetype nameStart = at;
        while (nameStart < pairEnd && isBlank(text.at(nameStart)))
            ++nameStart;
        qsizetype equals = nameStart;
        while (equals < pairEnd && text.at(equals) != u'=')
            ++equals;
        qsizetype valueStart = equals + 1;
        qsizetype valueEnd = pairEnd;
        while (valueEnd > valueStart && text.at(valueEnd - 1).isSpace())
            --valueEnd;
        // A quoted value keeps its quotes.
        if (valueEnd - valueStart >= 2 && text.at(valueStart) == u'"' && text.at(valueEnd - 1) == u'"') {
            ++valueStart;
            --valueEnd;
        }
        if (equals > nameStart && equals < pairEnd
            && secretCookie(QStringView(text).mid(nameStart, equals - nameStart),
                            QStringView(text).mid(valueStart, valueEnd - valueStart)))
            addHit(hits, valueStart, valueEnd, redacted);
        if (firstOnly)
            return;
        at = pairEnd + 1;
    }
}

// A "Cookie:" header's pairs and a "Set-Cookie:" header's cookie, also in a quoted argument ("-H 'Cookie: ...'") or
// JSON, and a variable or option set to cookies ("COOKIE='sessionid=...'", "--cookie=..."). A header runs to its
// closing quote or the end of its line; an unquoted value after "=" to a blank, where a shell ends it.
void cookieHits(const QString& text, Hits& hits)
{
    static const QRegularExpression head
        = pattern(uR"re(\bcookies?+(["']?)[ \t]*+([:=])[ \t]*+(["']?))re"_s, QRegularExpression::CaseInsensitiveOption);
    qsizetype resumeAt = 0;
    eachMatch(head, text, [&](const QRegularExpressionMatch& m) {
        if (m.capturedStart() < resumeAt)
            return;
        qsizetype start = m.capturedStart();
        const bool setCookie = QStringView(text).left(start).endsWith(u"set-", Qt::CaseInsensitive);
        if (setCookie)
            start -= 4;
        QChar quote;
        if (!m.capturedView(3).isEmpty())
            quote = m.capturedView(3).front();
        else if (m.capturedView(1).isEmpty() && start > 0
                 && (text.at(start - 1) == u'"' || text.at(start - 1) == u'\''))
            quote = text.at(start - 1);
        const bool header = m.capturedView(2) == u":";
        const qsizetype valueStart = m.capturedEnd();
        qsizetype end = valueStart;
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r'
               && (quote.isNull() ? header || !isBlank(text.at(end)) : text.at(end) != quote))
            ++end;
        resumeAt = end;
        cookiePairsHits(text, valueStart, end, setCookie, hits);
    });
}

// A line of a cookie file as curl and browsers write it: domain, subdomains, path, secure, expiry, name and value,
// apart by tabs (blanks once a terminal shows them).
void cookieFileHits(const QString& text, Hits& hits)
{
    static const QRegularExpression line
        = pattern(uR"re(^(?:#HttpOnly_)?+[^\s#]\S*+[ \t]++(?:TRUE|FALSE)[ \t]++\S++[ \t]++(?:TRUE|FALSE)[ \t]++)re"
                  uR"re([0-9]++[ \t]++(\S++)[ \t]++(\S++))re"_s,
                  QRegularExpression::MultilineOption);
    eachMatch(line, text, [&](const QRegularExpressionMatch& m) {
        if (secretCookie(m.capturedView(1), m.capturedView(2)))
            addHit(hits, m.capturedStart(2), m.capturedEnd(2), redacted);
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
            // "-p secret; next", "echo pw|sudo -S ...": the ";" or the pipe ends the command, not the password; it is a
            // word of its own ("|", "||").
            if (c == u';' || c == u'|') {
                if (i == start && ++i < lineEnd && c == u'|' && text.at(i) == u'|')
                    ++i;
                break;
            }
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
// "-p" asks for it), either, a "user:password" pair, an openssl pass phrase argument ("pass:secret"), or cookies
// ("name=value; ...", else the name of a file that holds them).
enum class Takes { Next, Glued, NextOrGlued, UserPair, PassArgument, Cookie };

// What a program reads on its input: nothing secret, a password (its first line), or "user:password" lines.
enum class Input { None, Password, UserPairs };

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
    // Letters of options that take no value, which may share a word with a password option before it ("-xw pw").
    QString switches = {};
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
        { { u"ssh-keygen"_s }, { { u"-N"_s, Takes::Next }, { u"-P"_s, Takes::Next } }, {} },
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
            { u"--oauth2-bearer"_s, Takes::Next },
            { u"-b"_s, Takes::Cookie },
            { u"--cookie"_s, Takes::Cookie } },
          {} },
        // The directory clients' bind password ("-D <dn> -w <pw>"); ldappasswd's old and new ones too.
        { { u"ldapsearch"_s, u"ldapmodify"_s, u"ldapadd"_s, u"ldapwhoami"_s, u"ldapdelete"_s, u"ldapmodrdn"_s,
            u"ldapcompare"_s, u"ldapexop"_s },
          { { u"-w"_s, Takes::NextOrGlued } },
          {},
          u"xZWnvcLAuCIQMNkr"_s },
        { { u"ldappasswd"_s },
          { { u"-w"_s, Takes::NextOrGlued }, { u"-a"_s, Takes::NextOrGlued }, { u"-s"_s, Takes::NextOrGlued } },
          {},
          u"xZWnvcAIQNkS"_s },
        { { u"lftp"_s, u"smbclient"_s, u"rpcclient"_s },
          { { u"-u"_s, Takes::UserPair }, { u"-U"_s, Takes::UserPair } },
          {} },
    };
    return list;
}

// The name of the program a word runs ("/usr/bin/echo" is "echo").
QStringView programName(QStringView word)
{
    // A command line quoted in prose starts with a backtick ("`redis-cli AUTH ...`").
    if (word.startsWith(u'`'))
        word = word.mid(1);
    return word.mid(word.lastIndexOf(u'/') + 1);
}

// Programs whose words are read by rules of their own where they stand as the command's name.
enum class Role { None, Sudo, Printenv, Read, Nmcli, WpaPassphrase };

// A password that a program takes as a word of its own after the words that say what it does: "rabbitmqctl add_user
// <user> <pw>", "mc alias set <alias> <url> <access key> <secret key>", "redis-cli AUTH [<user>] <pw>", "openssl
// passwd <pw> ...".
struct PositionalSecret
{
    QStringList does; // the first words after the program's options, in any case
    int position; // which of the words after them is the password, or everyWord
    static constexpr int everyWord = -1;
    QStringList valued = {}; // the program's options that take the next word
    qsizetype most = 0; // more words than this are a sentence's, not the command's (0: any number)
};

// What a program's name says about its words: its own password options (commands()), options given a user that take
// no password, mysqladmin's "password <new>", the token of "vault login", what it reads on its input whatever its
// options, the passwords among its words, and the rules of its own.
struct Program
{
    const Command* command = nullptr;
    bool otherMeaning = false;
    bool setsPassword = false;
    bool logsIn = false;
    Input input = Input::None;
    Role role = Role::None;
    QList<PositionalSecret> positional = {};
};

const Program* programNamed(QStringView word)
{
    // Programs given a user whose "-p", "-P", "-w" or "-a" take no password: a priority or a property (journalctl,
    // systemctl), process ids (ps, top, pgrep and the tracers), ports, a working directory or streams to attach (the
    // container tools but for "login"), the PostgreSQL clients' port, pager and password prompt switches, the
    // options of a script that python runs unbuffered ("-u"), and git's and diff's switches after their context
    // lines ("-U10 -w"). Keys view the names' own storage, so a word of every command line is looked up without a
    // copy.
    static const QHash<QStringView, Program> byName = [] {
        QHash<QStringView, Program> programs;
        for (const Command& command : commands()) {
            for (const QString& name : command.names)
                programs[name].command = &command;
        }
        for (const QStringView name :
             { u"journalctl", u"systemctl", u"loginctl", u"ps",         u"top",        u"htop",     u"atop",
               u"pgrep",      u"pkill",     u"pidstat",  u"lsof",       u"strace",     u"ltrace",   u"perf",
               u"gdb",        u"renice",    u"ionice",   u"taskset",    u"prlimit",    u"docker",   u"podman",
               u"nerdctl",    u"psql",      u"pg_dump",  u"pg_dumpall", u"pg_restore", u"pgbench",  u"pg_basebackup",
               u"pg_isready", u"createdb",  u"dropdb",   u"createuser", u"dropuser",   u"vacuumdb", u"reindexdb",
               u"clusterdb",  u"ss",        u"netstat",  u"python",     u"python3",    u"git",      u"diff",
               u"colordiff" })
            programs[name].otherMeaning = true;
        for (const QStringView name : { u"mysqladmin", u"mariadb-admin" })
            programs[name].setsPassword = true;
        for (const QStringView name : { u"vault", u"bao" })
            programs[name].logsIn = true;
        // Whatever is piped or given to them is a password, or "user:password" lines.
        for (const QStringView name : { u"passwd", u"kinit", u"smbpasswd" })
            programs[name].input = Input::Password;
        for (const QStringView name : { u"chpasswd", u"chgpasswd" })
            programs[name].input = Input::UserPairs;
        programs[u"sudo"].role = Role::Sudo;
        programs[u"printenv"].role = Role::Printenv;
        programs[u"read"].role = Role::Read;
        programs[u"nmcli"].role = Role::Nmcli;
        programs[u"wpa_passphrase"].role = Role::WpaPassphrase;
        const QStringList rabbitOptions { u"-n"_s, u"--node"_s, u"-t"_s, u"--timeout"_s, u"-p"_s, u"--vhost"_s };
        programs[u"rabbitmqctl"].positional = { { { u"add_user"_s }, 1, rabbitOptions },
                                                { { u"change_password"_s }, 1, rabbitOptions },
                                                { { u"authenticate_user"_s }, 1, rabbitOptions } };
        for (const QStringView name : { u"mc", u"mcli" }) {
            programs[name].positional = { { { u"alias"_s, u"set"_s }, 3, { u"--api"_s, u"--path"_s, u"-C"_s } },
                                          { { u"config"_s, u"host"_s, u"add"_s }, 3, { u"--api"_s, u"-C"_s } } };
        }
        const QStringList redisOptions
            = u"-h -p -t -s -a -u -r -i -n -d -D -X --user --pass --sni --cacert --cacertdir "
              u"--cert --key --tls-ciphers --tls-ciphersuites"_s.split(u' ');
        for (const QStringView name : { u"redis-cli", u"valkey-cli", u"keydb-cli" })
            programs[name].positional = { { { u"auth"_s }, PositionalSecret::everyWord, redisOptions, 2 } };
        programs[u"openssl"].positional
            = { { { u"passwd"_s }, PositionalSecret::everyWord, { u"-salt"_s, u"-in"_s } } };
        return programs;
    }();
    constexpr qsizetype longestName = 16;
    const QStringView name = programName(word);
    if (name.isEmpty() || name.size() > longestName || (!isAsciiLetter(name.front()) && !isAsciiDigit(name.front())))
        return nullptr;
    const auto found = byName.constFind(name);
    return found == byName.cend() ? nullptr : &found.value();
}

bool separatorWord(QStringView word)
{
    return word == u"|" || word == u"||" || word == u"&&" || word == u";";
}

// A port, a port mapping or a small number ("5432", "8080:80", "127.0.0.1:80:80/tcp", a timeout of "10"): what "-p",
// "-P" and "-w" take in most commands.
bool portLike(QStringView value)
{
    if (const qsizetype slash = value.indexOf(u'/'); slash >= 0) {
        const QStringView protocol = value.mid(slash + 1);
        if (protocol != u"tcp" && protocol != u"udp" && protocol != u"sctp")
            return false;
        value = value.left(slash);
    }
    bool separated = false;
    for (const QChar c : value) {
        if (c == u'.' || c == u':' || c == u'-')
            separated = true;
        else if (!isAsciiDigit(c))
            return false;
    }
    return !value.isEmpty() && isAsciiDigit(value.back()) && (separated || value.size() <= 5);
}

// What may be a password given to an option whose meaning depends on the command ("-p" after a user): not a port or
// a number, a path, a variable or a stand-in. A short lower-case word is a weak password as often as anything else
// ("-u admin -p letmein"): the programs whose options take such words are known by name (programNamed).
bool plausiblePassword(QStringView value)
{
    return !value.isEmpty() && !value.startsWith(u'-') && !placeholder(value) && !pathLike(value) && !portLike(value);
}

// A short lower-case word: what "--auth" takes as a kind ("--auth sso") more often than as a password.
bool plainShortWord(QStringView value)
{
    return value.size() <= 8 && std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}

// The prompt that a record shows before a command line ("user@vm:~$", "#", "> ").
bool promptWord(QStringView word)
{
    return !word.isEmpty() && QStringView(u"$#%>").contains(word.back());
}

// The secret of a command line's option value from `start` to `end`: all of it, or what follows the user's name in
// "user:password" (curl), "user%password" (smbclient) or "user,password" (lftp). A variable or another option stays.
void maskOptionValue(const QString& text, qsizetype start, qsizetype end, Takes takes, Hits& hits)
{
    const QStringView value = QStringView(text).mid(start, end - start);
    if (value.isEmpty() || value.startsWith(u'$') || (takes == Takes::Next && placeholder(value)))
        return;
    if (takes == Takes::UserPair) {
        qsizetype split = -1;
        for (qsizetype i = 0; i < value.size() && split < 0; ++i) {
            if (value.at(i) == u':' || value.at(i) == u'%' || value.at(i) == u',')
                split = i;
        }
        if (split >= 0 && !value.mid(split + 1).startsWith(u'$'))
            addHit(hits, start + split + 1, end, redacted);
        return;
    }
    if (takes == Takes::PassArgument) {
        if (value.startsWith(u"pass:"))
            addHit(hits, start + 5, end, redacted);
        return;
    }
    if (takes == Takes::Cookie) {
        if (value.contains(u'='))
            cookiePairsHits(text, start, end, false, hits);
        return;
    }
    addHit(hits, start, end, redacted);
}

// The words of one line, read as shell words.
struct LineWords
{
    const QString& text;
    QList<ShellWord> words;

    QStringView inner(qsizetype i) const
    {
        const ShellWord& w = words.at(i);
        return QStringView(text).mid(w.innerStart, w.innerEnd - w.innerStart);
    }
    void mask(qsizetype i, Takes takes, Hits& hits) const
    {
        maskOptionValue(text, words.at(i).innerStart, words.at(i).innerEnd, takes, hits);
    }
};

// "-u name", "--user name", "-U name", "--user=name", "-uname": a command told whose account to use.
bool givesUser(const LineWords& line, qsizetype i, qsizetype last)
{
    const QStringView word = line.inner(i);
    if (word == u"-u" || word == u"-U" || word == u"--user" || word == u"--username")
        return i + 1 < last && !line.inner(i + 1).startsWith(u'-');
    if (word.startsWith(u"--user=") || word.startsWith(u"--username="))
        return true;
    return word.size() > 2 && word.at(0) == u'-' && (word.at(1) == u'u' || word.at(1) == u'U')
        && (isAsciiLetter(word.at(2)) || isAsciiDigit(word.at(2)) || word.at(2) == u'_');
}

// htpasswd's batch mode ("-b", also "-bc", "-nbB") takes the password as its last word: "file user password", or
// "user password" with "-n"; with "-i" it reads the password on its input.
Input htpasswdHits(const LineWords& line, qsizetype command, qsizetype last, Hits& hits)
{
    QString flags;
    QList<qsizetype> positional;
    for (qsizetype i = command + 1; i < last; ++i) {
        const QStringView word = line.inner(i);
        // A redirection and where it goes ("<<< pw", "> out") are the shell's.
        if (word.startsWith(u'<') || word.startsWith(u'>')) {
            if (word.size() <= 3
                && std::all_of(word.begin(), word.end(), [](QChar c) { return c == u'<' || c == u'>'; }))
                ++i;
            continue;
        }
        if (word.size() >= 2 && word.startsWith(u'-')) {
            flags += word.mid(1);
            // The bcrypt cost and the rounds take a number.
            if (word == u"-C" || word == u"-r")
                ++i;
            continue;
        }
        positional.append(i);
    }
    const qsizetype password = flags.contains(u'n') ? 1 : 2;
    if (flags.contains(u'b') && password < positional.size())
        line.mask(positional.at(password), Takes::Next, hits);
    return flags.contains(u'i') ? Input::Password : Input::None;
}

// What echo, printf or yes (the words from `first` to before `last`) hands to a program that reads its password from
// its input: every argument but echo's options and a printf format that only formats ("%s\n"); of "user:password" lines
// what follows the user.
void echoedHits(const LineWords& line, qsizetype first, qsizetype last, Input input, Hits& hits)
{
    qsizetype i = first;
    if (i + 1 < last && promptWord(line.inner(i)))
        ++i;
    if (i >= last)
        return;
    const QStringView program = programName(line.inner(i));
    // yes repeats its words, as echo prints them.
    const bool echo = program == u"echo" || program == u"yes";
    if (!echo && program != u"printf")
        return;
    bool options = echo;
    for (++i; i < last; ++i) {
        const QStringView word = line.inner(i);
        options = options && word.size() >= 2 && word.startsWith(u'-');
        if (options || (!echo && word.contains(u'%')) || pathLike(word))
            continue;
        line.mask(i, input == Input::UserPairs ? Takes::UserPair : Takes::Next, hits);
    }
}

// An option that has the program read a secret on its input: "--password-stdin", gpg's "--passphrase-fd 0",
// "--password-file=/dev/stdin".
bool secretFromInput(QStringView name, QStringView value)
{
    if (!name.endsWith(u"stdin") && !name.endsWith(u"fd") && !name.endsWith(u"file"))
        return false;
    const QList<Word> words = wordsOf(name);
    if (words.size() < 2 || wordStrength(words, words.size() - 2) != Strength::Strong)
        return false;
    const QString& last = words.constLast().text;
    if (last == u"fd")
        return value == u"0";
    if (last == u"file")
        return value == u"-" || value == u"/dev/stdin" || value == u"/dev/fd/0";
    return last == u"stdin";
}

// What a command line tells of the lines after it: a here-document given to a program that reads a password on its
// input, the values printenv shows, read's prompt for a secret whose answer echo shows again.
struct Following
{
    // The prompt the command line was typed after: a line that starts with it is the next command line.
    QString commandPrompt;
    QString delimiter;
    Input heredoc = Input::None;
    QStringList shownNames;
    std::optional<QString> readPrompt;
    QStringList readVariables;
    bool readEchoed = false;
    QString answer;

    bool expectsLines() const { return heredoc != Input::None || !shownNames.isEmpty() || (readPrompt && readEchoed); }
};

// The end of the here-document a word starts ("<<EOF", "<<-'EOF'", or "<<" with the end as the next word); empty when
// the word starts none.
QString heredocDelimiter(const LineWords& line, qsizetype i, qsizetype last)
{
    QStringView word = line.inner(i);
    if (!word.startsWith(u"<<") || word.startsWith(u"<<<"))
        return {};
    word = word.mid(word.startsWith(u"<<-") ? 3 : 2);
    if (word.isEmpty() && i + 1 < last)
        word = line.inner(i + 1);
    QString delimiter;
    for (const QChar c : word) {
        if (c != u'\'' && c != u'"' && c != u'\\')
            delimiter += c;
    }
    return delimiter;
}

// read's options (the words from `first`, its name, to before `last`): the prompt, the variables it fills, and whether
// it asks for a secret, by its prompt's words ("Password: ", "API key: ") or a variable's name.
void readCommand(const LineWords& line, qsizetype first, qsizetype last, Following& following)
{
    QString prompt;
    QStringList variables;
    for (qsizetype i = first + 1; i < last; ++i) {
        const QStringView word = line.inner(i);
        if (variables.isEmpty() && word.size() >= 2 && word.startsWith(u'-')) {
            // Flags share a word ("-sp"); the first that takes a value takes the rest of it, or the next word.
            for (qsizetype k = 1; k < word.size(); ++k) {
                if (!QStringView(u"adinNptu").contains(word.at(k)))
                    continue;
                QStringView value = word.mid(k + 1);
                if (value.isEmpty() && i + 1 < last)
                    value = line.inner(++i);
                if (word.at(k) == u'p')
                    prompt = value.toString();
                break;
            }
            continue;
        }
        variables.append(word.toString());
    }
    if (variables.isEmpty())
        variables.append(u"REPLY"_s);
    const QList<Word> words = wordsOf(prompt);
    bool secret = std::any_of(variables.begin(), variables.end(),
                              [](const QString& variable) { return nameStrength(variable) != Strength::None; });
    for (qsizetype i = 0; i < words.size() && !secret; ++i)
        secret = wordStrength(words, i) == Strength::Strong;
    if (secret) {
        following.readPrompt = prompt.trimmed();
        following.readVariables = variables;
    }
}

// A redirection of the shell's ("> out", "2>/dev/null", "<<< pw"): no word of the command.
bool redirection(QStringView word)
{
    qsizetype i = 0;
    while (i < word.size() && (isAsciiDigit(word.at(i)) || word.at(i) == u'&'))
        ++i;
    return i < word.size() && (word.at(i) == u'<' || word.at(i) == u'>');
}

// The password among the words of the program named at `name` (to before `last`), when the first of its words say
// what one of `secrets` does. Where the name does not start a command (`prose`), every word after them is taken only
// as far as they are few: "the openssl passwd command hashes it" names the program in a sentence.
void positionalHits(const LineWords& line, qsizetype name, qsizetype last, const QList<PositionalSecret>& secrets,
                    bool prose, Hits& hits)
{
    // A command's password is among its first words: a line of many commands is read once, not once from each.
    constexpr qsizetype mostWords = 32;
    last = qMin(last, name + 1 + mostWords);
    for (const PositionalSecret& secret : secrets) {
        qsizetype said = 0;
        QList<qsizetype> words;
        for (qsizetype i = name + 1; i < last; ++i) {
            const QStringView word = line.inner(i);
            if (redirection(word))
                break;
            if (word.size() >= 2 && word.startsWith(u'-')) {
                if (secret.valued.contains(word))
                    ++i;
                continue;
            }
            if (said == secret.does.size()) {
                words.append(i);
                // A backtick closes a command line quoted in prose, and a sentence's mark ends one that stands in it.
                if (word.size() > 1 && (word.endsWith(u'`') || (prose && QStringView(u"?!.,;").contains(word.back()))))
                    break;
                continue;
            }
            if (word.compare(secret.does.at(said), Qt::CaseInsensitive) != 0)
                break;
            ++said;
        }
        if (said < secret.does.size())
            continue;
        if ((secret.most > 0 && words.size() > secret.most)
            || (prose && secret.position == PositionalSecret::everyWord && secret.most == 0))
            return;
        // The backtick that closes a command line quoted in prose stays, and so does a sentence's mark.
        const auto mask = [&line, &hits, prose](qsizetype i) {
            const ShellWord& word = line.words.at(i);
            const QChar end = line.text.at(word.innerEnd - 1);
            const bool closing = word.innerEnd - word.innerStart > 1 && line.text.at(word.innerStart) != u'`'
                && (end == u'`' || (prose && QStringView(u"?!.,;").contains(end)));
            maskOptionValue(line.text, word.innerStart, word.innerEnd - (closing ? 1 : 0), Takes::Next, hits);
        };
        if (secret.position == PositionalSecret::everyWord) {
            for (const qsizetype word : std::as_const(words))
                mask(word);
        } else if (secret.position < words.size()) {
            mask(words.at(secret.position));
        }
        return;
    }
}

// The words from `first` to before `at` are redis-cli's prompt ("127.0.0.1:6379>", "cache:6379[2]>", "not
// connected>"): the word at `at` is a command typed inside it.
bool redisPrompt(const LineWords& line, qsizetype first, qsizetype at)
{
    if (at == first + 2)
        return line.inner(first) == u"not" && line.inner(first + 1) == u"connected>";
    if (at != first + 1)
        return false;
    QStringView prompt = line.inner(first);
    if (!prompt.endsWith(u'>'))
        return false;
    prompt.chop(1);
    if (prompt.endsWith(u']')) {
        const qsizetype open = prompt.lastIndexOf(u'[');
        if (open < 0)
            return false;
        prompt = prompt.left(open);
    }
    const qsizetype colon = prompt.lastIndexOf(u':');
    const QStringView port = prompt.mid(colon + 1);
    return colon > 0 && !port.isEmpty() && std::all_of(port.begin(), port.end(), isAsciiDigit);
}

// Passwords and tokens given to one command (the words from `first` to before `last`): long options whose last word
// names a secret (--password, --api-key=, -token for Go-style flags), "--auth user:secret", the options of the
// commands listed above, a password option ("-p", "-P", "-w", "-a", alone or glued) of any command once a user is
// given, the value after a secret's name in "config set ..." and the shell's "set"/"setenv", poetry's
// "config http-basic.<repo> <user> <password>", mysqladmin's "password <new>", the token of "vault login <token>",
// nmcli's "password <pw>" and secret settings, wpa_passphrase's passphrase, a here-string given to a program that
// reads its password from its input, and htpasswd's batch password. The command that sudo runs is read as a command
// of its own. Returns what the command reads on its input ("docker login --password-stdin", "passwd", "sudo -S").
// `heredoc` is set to the end of a here-document the command is given, and `following` (for a line of its own)
// learns what printenv, read and echo show on the lines after it.
Input commandHits(const LineWords& line, qsizetype first, qsizetype last, Hits& hits, QString& heredoc,
                  Following* following)
{
    const QString& text = line.text;
    const auto maskNext = [&](qsizetype i, Takes takes) {
        if (i + 1 < last && !line.inner(i + 1).startsWith(u'-'))
            line.mask(i + 1, takes, hits);
    };
    const Command* command = nullptr;
    bool afterSeen = false;
    bool userGiven = false;
    bool configSeen = false;
    bool setSeen = false;
    bool otherMeaning = false;
    bool adminSeen = false;
    bool vaultSeen = false;
    bool loginSeen = false;
    bool nmcli = false;
    Input input = Input::None;
    qsizetype hereString = -1;
    // Where the command starts: the line's, or the one sudo runs.
    qsizetype commandStart = first;
    for (qsizetype i = first; i < last; ++i) {
        const QStringView word = line.inner(i);
        const Program* program = programNamed(word);
        // The command's own name stands first, or after the prompt that the record shows before it ("user@vm:~$").
        const bool commandName = i == commandStart || (i == commandStart + 1 && promptWord(line.inner(commandStart)));
        if (program) {
            otherMeaning = otherMeaning || program->otherMeaning;
            adminSeen = adminSeen || program->setsPassword;
            vaultSeen = vaultSeen || program->logsIn;
            if (commandName && program->input != Input::None)
                input = program->input;
        }
        // Also where the command line stands in a sentence ("why does rabbitmqctl add_user alice <pw> fail?"); it
        // starts a command in backticks, or after a sentence or a label ("Ran: openssl passwd <pw>").
        if (program && !program->positional.isEmpty()) {
            const bool starts = commandName || word.startsWith(u'`')
                || (i > commandStart && line.inner(i - 1).size() > 1
                    && QStringView(u"?!.:").contains(line.inner(i - 1).back()));
            positionalHits(line, i, last, program->positional, !starts, hits);
        }
        // "AUTH [<user>] <pw>" typed inside redis-cli.
        if (!program && word.compare(u"auth"_s, Qt::CaseInsensitive) == 0 && redisPrompt(line, commandStart, i)) {
            static const QList<PositionalSecret> auth { { {}, PositionalSecret::everyWord, {}, 2 } };
            positionalHits(line, i, last, auth, false, hits);
        }
        if (commandName && program && program->role != Role::None) {
            switch (program->role) {
            case Role::Sudo: {
                // sudo's own options come first: its "-u" names the user the command after them runs as, and "-S"
                // has it read the password on its input. That command is read as a command of its own, with its
                // own options; what it reads on its input counts before sudo's password.
                qsizetype j = i + 1;
                for (; j < last; ++j) {
                    const QStringView option = line.inner(j);
                    if (option == u"--") {
                        ++j;
                        break;
                    }
                    if (option.contains(u'=') && !option.startsWith(u'-'))
                        continue;
                    if (option.size() < 2 || !option.startsWith(u'-'))
                        break;
                    if (option.startsWith(u"--")) {
                        static const QStringList valued {
                            u"--user"_s,   u"--group"_s,      u"--prompt"_s,      u"--chdir"_s,
                            u"--chroot"_s, u"--close-from"_s, u"--host"_s,        u"--role"_s,
                            u"--type"_s,   u"--other-user"_s, u"--login-class"_s, u"--command-timeout"_s
                        };
                        if (option == u"--stdin")
                            input = Input::Password;
                        if (valued.contains(option.toString()))
                            ++j;
                        continue;
                    }
                    for (qsizetype k = 1; k < option.size(); ++k) {
                        if (option.at(k) == u'S')
                            input = Input::Password;
                        if (QStringView(u"CDgpRrTtUuc").contains(option.at(k))) {
                            if (k + 1 == option.size())
                                ++j;
                            break;
                        }
                    }
                }
                command = nullptr;
                afterSeen = userGiven = configSeen = setSeen = otherMeaning = adminSeen = vaultSeen = loginSeen = nmcli
                    = false;
                commandStart = j;
                i = j - 1;
                continue;
            }
            case Role::Printenv:
                for (qsizetype j = i + 1; following && j < last; ++j) {
                    if (!line.inner(j).startsWith(u'-'))
                        following->shownNames.append(line.inner(j).toString());
                }
                return input;
            case Role::Read:
                if (following)
                    readCommand(line, i, last, *following);
                return input;
            case Role::WpaPassphrase: {
                // "wpa_passphrase <ssid> <passphrase>", or the passphrase on its input.
                QList<qsizetype> positional;
                for (qsizetype j = i + 1; j < last; ++j) {
                    if (!line.inner(j).startsWith(u'-') && !line.inner(j).startsWith(u'<')
                        && !line.inner(j).startsWith(u'>'))
                        positional.append(j);
                    else if (line.inner(j).startsWith(u'>'))
                        break;
                }
                if (positional.size() >= 2)
                    line.mask(positional.at(1), Takes::Next, hits);
                return positional.size() == 1 ? Input::Password : input;
            }
            case Role::Nmcli:
                nmcli = true;
                continue;
            case Role::None:
                break;
            }
        }
        // Whether echo shows the answer read took to a secret's prompt.
        if (commandName && following && following->readPrompt
            && (programName(word) == u"echo" || programName(word) == u"printf")) {
            for (qsizetype j = i + 1; j < last; ++j) {
                QStringView variable = line.inner(j);
                if (!variable.startsWith(u'$'))
                    continue;
                variable = variable.mid(1);
                if (variable.startsWith(u'{') && variable.endsWith(u'}'))
                    variable = variable.mid(1, variable.size() - 2);
                following->readEchoed = following->readEchoed || following->readVariables.contains(variable.toString());
            }
        }
        if (adminSeen && word == u"password") {
            maskNext(i, Takes::Next);
            ++i;
            continue;
        }
        if (vaultSeen && word == u"login") {
            loginSeen = true;
            continue;
        }
        // "vault login -method=userpass username=me" names no token; "password=..." is an assignment of its own.
        if (loginSeen && !word.startsWith(u'-') && !word.contains(u'=')) {
            line.mask(i, Takes::Next, hits);
            loginSeen = false;
            continue;
        }
        // nmcli's settings are words: "password <pw>", "wifi-sec.psk <phrase>", "802-1x.password <pw>".
        if (nmcli && !word.startsWith(u'-')) {
            const qsizetype dot = word.lastIndexOf(u'.');
            if (word == u"password" || (dot > 0 && secretOption(word.mid(dot + 1)))) {
                maskNext(i, Takes::Next);
                ++i;
                continue;
            }
        }
        if (word.startsWith(u"<<<")) {
            hereString = i;
            continue;
        }
        if (word.startsWith(u"<<")) {
            heredoc = heredocDelimiter(line, i, last);
            continue;
        }
        if (program && program->command) {
            command = program->command;
            afterSeen = command->after.isEmpty();
            continue;
        }
        if (word.endsWith(u"htpasswd") && word.mid(word.lastIndexOf(u'/') + 1) == u"htpasswd") {
            const Input htpasswd = htpasswdHits(line, i, last, hits);
            if (htpasswd != Input::None)
                input = htpasswd;
            for (++i; i < last && hereString < 0; ++i) {
                if (line.inner(i).startsWith(u"<<<"))
                    hereString = i;
            }
            break;
        }
        if (command && word == command->after)
            afterSeen = true;
        // "aws configure set aws_secret_access_key ...", "npm config set ...", fish's "set -x API_TOKEN ...".
        if (!word.isEmpty() && (word.front() == u'c' || word.front() == u'C')
            && word.startsWith(u"config", Qt::CaseInsensitive))
            configSeen = true;
        if (configSeen && word.startsWith(u"http-basic.")) {
            if (i + 2 < last && !line.inner(i + 1).startsWith(u'-') && !line.inner(i + 2).startsWith(u'-'))
                line.mask(i + 2, Takes::Next, hits);
            i += 2;
            continue;
        }
        if ((word == u"set" && (configSeen || commandName)) || (word == u"setenv" && commandName)) {
            setSeen = true;
            continue;
        }
        if (setSeen && !word.startsWith(u'-') && i + 1 < last) {
            const Strength strength = nameStrength(word);
            const QStringView value = line.inner(i + 1);
            if (strength != Strength::None && !value.startsWith(u'-')) {
                if (secretValue(strength, value, true, Stands::InCode, QChar()))
                    line.mask(i + 1, Takes::Next, hits);
                ++i;
                continue;
            }
        }
        if (givesUser(line, i, last))
            userGiven = true;
        if (!word.startsWith(u'-') || word.size() < 2)
            continue;
        const ShellWord& w = line.words.at(i);
        // The command's own options, alone ("-p secret") or glued ("-psecret", "--user=me:pw").
        bool handled = false;
        if (command && afterSeen) {
            for (const CommandOption& option : command->options) {
                if (word == option.option) {
                    if (option.takes == Takes::PassArgument && i + 1 < last && line.inner(i + 1) == u"stdin")
                        input = Input::Password;
                    if (option.takes != Takes::Glued)
                        maskNext(i, option.takes == Takes::NextOrGlued ? Takes::Next : option.takes);
                    handled = true;
                    break;
                }
                const bool longOption = option.option.startsWith(u"--");
                const QString glued = longOption ? option.option + u'=' : option.option;
                if (option.option.size() == 2 || longOption) {
                    if (word.startsWith(glued) && word.size() > glued.size() && option.takes != Takes::Next) {
                        const bool plain = option.takes == Takes::Glued || option.takes == Takes::NextOrGlued;
                        maskOptionValue(text, w.innerStart + glued.size(), w.innerEnd,
                                        plain ? Takes::Next : option.takes, hits);
                        handled = true;
                        break;
                    }
                }
                // Behind switches in the same word ("-xw pw", "-xwpw"): what follows its letter, or the next word.
                if (option.option.size() == 2 && !command->switches.isEmpty() && word.size() > 2
                    && word.at(1) != u'-') {
                    qsizetype at = 1;
                    while (at < word.size() && command->switches.contains(word.at(at)))
                        ++at;
                    if (at > 1 && at < word.size() && word.at(at) == option.option.at(1)) {
                        if (at + 1 == word.size() && option.takes != Takes::Glued)
                            maskNext(i, Takes::Next);
                        else if (at + 1 < word.size() && option.takes != Takes::Next)
                            maskOptionValue(text, w.innerStart + at + 1, w.innerEnd, Takes::Next, hits);
                        handled = true;
                        break;
                    }
                }
            }
        }
        if (handled)
            continue;
        // --password pw, --api-key=..., --client-secret "two words", -token value, --auth user:secret.
        const bool longOption = word.startsWith(u"--");
        const qsizetype nameStart = longOption ? 2 : 1;
        const qsizetype equals = word.indexOf(u'=');
        const QStringView name = word.mid(nameStart, (equals < 0 ? word.size() : equals) - nameStart);
        if (longOption
            && secretFromInput(name,
                               equals >= 0        ? word.mid(equals + 1)
                                   : i + 1 < last ? line.inner(i + 1)
                                                  : QStringView()))
            input = Input::Password;
        const bool auth = name.compare(u"auth"_s, Qt::CaseInsensitive) == 0;
        if ((longOption || word.size() >= 5) && !name.isEmpty() && isAsciiLetter(name.front())
            && (auth || secretOption(name))) {
            qsizetype valueStart = equals < 0 ? -1 : w.innerStart + equals + 1;
            qsizetype valueEnd = w.innerEnd;
            if (equals < 0 && i + 1 < last && !line.inner(i + 1).startsWith(u'-')) {
                valueStart = line.words.at(i + 1).innerStart;
                valueEnd = line.words.at(i + 1).innerEnd;
            }
            if (valueStart < 0)
                continue;
            // --password='two words'
            if (valueEnd - valueStart >= 2 && (text.at(valueStart) == u'"' || text.at(valueStart) == u'\'')
                && text.at(valueEnd - 1) == text.at(valueStart)) {
                ++valueStart;
                --valueEnd;
            }
            const QStringView value = QStringView(text).mid(valueStart, valueEnd - valueStart);
            // "--auth" is also a switch, or takes a kind ("--auth basic"): a pair, or what looks like a password.
            if (!auth)
                maskOptionValue(text, valueStart, valueEnd, Takes::Next, hits);
            else if (value.contains(u':'))
                maskOptionValue(text, valueStart, valueEnd, Takes::UserPair, hits);
            else if (plausiblePassword(value) && !plainShortWord(value))
                maskOptionValue(text, valueStart, valueEnd, Takes::Next, hits);
            if (equals < 0)
                ++i;
            continue;
        }
        // A password option after a user: "-p pw", "-pPw", "-P pw", "-w pw", "-a pw".
        if (userGiven && !otherMeaning && !longOption && QStringView(u"pPwa").contains(word.at(1))) {
            if (word.size() == 2) {
                if (i + 1 < last && plausiblePassword(line.inner(i + 1))) {
                    line.mask(i + 1, Takes::Next, hits);
                    ++i;
                }
            } else if (plausiblePassword(word.mid(2))) {
                addHit(hits, w.innerStart + 2, w.innerEnd, redacted);
            }
        }
    }
    if (input != Input::None && hereString >= 0) {
        const Takes takes = input == Input::UserPairs ? Takes::UserPair : Takes::Next;
        const ShellWord& w = line.words.at(hereString);
        if (w.innerEnd - w.innerStart > 3)
            maskOptionValue(text, w.innerStart + 3, w.innerEnd, takes, hits);
        else if (hereString + 1 < last)
            line.mask(hereString + 1, takes, hits);
    }
    return input;
}

// The quoted parts of a line's words that hold more than one word are command lines of their own: an alias's body,
// what "ssh host" or "bash -c" runs, what "echo" prints. Quotes nest at most two deep in a shell.
void commandLineHits(const QString& text, qsizetype lineStart, qsizetype lineEnd, Hits& hits, Following* following,
                     int depth = 0);

void quotedCommandsHits(const QString& text, const LineWords& line, Hits& hits, int depth)
{
    for (const ShellWord& w : line.words) {
        for (qsizetype i = w.start; i < w.end; ++i) {
            const QChar c = text.at(i);
            if (c != u'"' && c != u'\'')
                continue;
            qsizetype close = i + 1;
            bool blank = false;
            while (close < w.end && text.at(close) != c) {
                blank = blank || text.at(close).isSpace();
                ++close;
            }
            if (blank)
                commandLineHits(text, i + 1, close, hits, nullptr, depth + 1);
            i = close;
        }
    }
}

void commandLineHits(const QString& text, qsizetype lineStart, qsizetype lineEnd, Hits& hits, Following* following,
                     int depth)
{
    const LineWords line { text, shellWords(text, lineStart, lineEnd) };
    if (following && line.words.size() >= 2 && promptWord(line.inner(0)))
        following->commandPrompt = line.inner(0).toString();
    qsizetype first = 0;
    // Where the command that pipes into this one starts, and the here-document it is given ("cat <<EOF | chpasswd").
    qsizetype pipedFrom = -1;
    QString pipedHeredoc;
    for (qsizetype i = 0; i <= line.words.size(); ++i) {
        if (i == line.words.size() || separatorWord(line.inner(i))) {
            QString heredoc;
            const Input input = commandHits(line, first, i, hits, heredoc, following);
            if (input != Input::None && pipedFrom >= 0)
                echoedHits(line, pipedFrom, first - 1, input, hits);
            if (input != Input::None && following && !(heredoc.isEmpty() && pipedHeredoc.isEmpty())) {
                following->delimiter = heredoc.isEmpty() ? pipedHeredoc : heredoc;
                following->heredoc = input;
            }
            const bool piped = i < line.words.size() && line.inner(i) == u"|";
            pipedFrom = piped ? first : -1;
            pipedHeredoc = piped ? heredoc : QString();
            first = i + 1;
        }
    }
    if (depth < 2)
        quotedCommandsHits(text, line, hits, depth);
}

// The password of a .netrc entry: "machine <host>", its "login <user>" (and "account" or "port" with theirs), then
// "password <value>", wherever the entry stands in a line (typed, echoed into the file, in a here-document or a
// variable; the quotes of an echoed line are not part of the words). An entry also goes on over lines: a line that
// starts with "machine" or "default" opens one, lines that start with its other words go on with it. A line that
// speaks of a login and a password with no "machine" before them is a log line, not an entry.
void netrcLineHits(const QString& text, qsizetype lineStart, qsizetype lineEnd, bool anyMachine, bool& inEntry,
                   Hits& hits)
{
    // A word without the quotes around it (start to end), and the part of it that may be a keyword (bare).
    struct NetrcWord
    {
        qsizetype start;
        qsizetype end;
        QStringView bare;
    };
    const auto isQuote = [](QChar c) { return c == u'\'' || c == u'"'; };
    const auto wordAt = [&](qsizetype& i) -> std::optional<NetrcWord> {
        while (i < lineEnd && text.at(i).isSpace())
            ++i;
        if (i >= lineEnd)
            return std::nullopt;
        const qsizetype start = i;
        while (i < lineEnd && !text.at(i).isSpace())
            ++i;
        qsizetype bareStart = start;
        qsizetype bareEnd = i;
        while (bareStart < bareEnd && isQuote(text.at(bareStart)))
            ++bareStart;
        while (bareEnd > bareStart && isQuote(text.at(bareEnd - 1)))
            --bareEnd;
        // A keyword may follow an opening quote inside its word: NETRC="machine ...
        qsizetype keywordStart = bareEnd;
        while (keywordStart > bareStart && !isQuote(text.at(keywordStart - 1)))
            --keywordStart;
        return NetrcWord { bareStart, bareEnd, QStringView(text).mid(keywordStart, bareEnd - keywordStart) };
    };
    // The first word decides whether the line opens or goes on with an entry; a here-document's "> " is not a word.
    qsizetype i = lineStart;
    std::optional<NetrcWord> first = wordAt(i);
    if (first && first->bare == u">")
        first = wordAt(i);
    const bool opens = first && (first->bare == u"machine" || first->bare == u"default");
    const bool goesOn = inEntry && first
        && (first->bare == u"login" || first->bare == u"password" || first->bare == u"account"
            || first->bare == u"port");
    inEntry = opens || goesOn;
    // Most lines hold no entry: they are not read further.
    if (!inEntry && (!anyMachine || !QStringView(text).mid(lineStart, lineEnd - lineStart).contains(u"machine")))
        return;
    enum class Expect { Machine, Host, Keyword, Value, Password };
    Expect expect = goesOn ? Expect::Keyword : Expect::Machine;
    // An entry that starts inside a line counts once its login is given, as the file writes it.
    bool counts = goesOn;
    bool atFirst = true;
    for (std::optional<NetrcWord> word = first; word; word = wordAt(i), atFirst = false) {
        const QStringView bare = word->bare;
        switch (expect) {
        case Expect::Machine:
            if (bare == u"machine") {
                expect = Expect::Host;
                counts = atFirst;
            } else if (bare == u"default" && atFirst) {
                expect = Expect::Keyword;
                counts = true;
            }
            break;
        case Expect::Host:
        case Expect::Value:
            expect = Expect::Keyword;
            break;
        case Expect::Keyword:
            if (bare == u"password") {
                expect = Expect::Password;
            } else if (bare == u"login" || bare == u"account" || bare == u"port") {
                counts = counts || bare == u"login";
                expect = Expect::Value;
            } else if (bare == u"machine") {
                expect = Expect::Host;
                counts = false;
            } else {
                expect = Expect::Machine;
            }
            break;
        case Expect::Password:
            if (counts)
                maskOptionValue(text, word->start, word->end, Takes::Next, hits);
            expect = Expect::Keyword;
            break;
        }
    }
}

// One of the lines after a command line, as `following` tells: a line of a here-document given to a program that
// reads a password on its input (its first line; every "user:password" line for chpasswd), up to the line that ends
// it; a value printenv shows of a secret's name, one line for each name; the answer to read's prompt for a secret
// (after the prompt, where the terminal echoed it) and echo's line that shows it again. Whether more lines are due.
bool followingLineHits(const QString& text, qsizetype start, qsizetype end, Following& following, qsizetype index,
                       Hits& hits)
{
    QStringView line = QStringView(text).mid(start, end - start);
    // The next command line: what was expected is not there.
    if (!following.commandPrompt.isEmpty() && line.trimmed().startsWith(following.commandPrompt))
        return false;
    const auto maskLine = [&](QStringView value, Takes takes) {
        value = value.trimmed();
        const qsizetype at = value.isEmpty() ? start : value.data() - text.constData();
        if (!standIn(value))
            maskOptionValue(text, at, at + value.size(), takes, hits);
    };
    if (following.heredoc != Input::None) {
        // The "> " the shell shows before a line it reads for the document.
        if (line.startsWith(u"> "))
            line = line.mid(2);
        if (line.trimmed() == following.delimiter)
            return false;
        if (following.heredoc == Input::UserPairs)
            maskLine(line, Takes::UserPair);
        else if (index == 0)
            maskLine(line, Takes::Next);
        return following.heredoc == Input::UserPairs;
    }
    if (index < following.shownNames.size()) {
        const QStringView value = line.trimmed();
        const Strength strength = nameStrength(following.shownNames.at(index));
        if (strength != Strength::None && !pathLike(value)
            && secretValue(strength, value, true, Stands::Alone, QChar()))
            maskLine(value, Takes::Next);
        return index + 1 < following.shownNames.size();
    }
    if (following.readPrompt && following.readEchoed) {
        // The answer follows the prompt on its line (or stands alone where no prompt was shown), and echo shows it
        // again on the next; read without echo leaves the prompt's line empty, and echo's line is the answer.
        QStringView rest = line.trimmed();
        if (index == 0) {
            if (!following.readPrompt->isEmpty() && rest.startsWith(*following.readPrompt))
                rest = rest.mid(following.readPrompt->size()).trimmed();
            following.answer = rest.toString();
            maskLine(rest, Takes::Next);
            return true;
        }
        if (following.answer.isEmpty() || rest == following.answer)
            maskLine(rest, Takes::Next);
    }
    return false;
}

void commandLinesHits(const QString& text, Hits& hits)
{
    bool netrcEntry = false;
    const bool anyMachine = text.contains(u"machine");
    Following following;
    bool expecting = false;
    qsizetype followingIndex = 0;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        netrcLineHits(text, start, end, anyMachine, netrcEntry, hits);
        if (expecting)
            expecting = followingLineHits(text, start, end, following, followingIndex++, hits);
        if (expecting) {
            commandLineHits(text, start, end, hits, nullptr);
        } else {
            following = {};
            followingIndex = 0;
            commandLineHits(text, start, end, hits, &following);
            expecting = following.expectsLines();
        }
        start = end + 1;
    }
}

// ---- Expect scripts ------------------------------------------------------------------------------------------------

// Only blanks stand between `at` and the start of its line, a command's end (";"), a block's or a command
// substitution's start ("{", "["), a quote opening a script ("expect -c '...'") or a prompt ("$", "#", "> "): a command
// of a script starts at `at`.
bool scriptCommandAt(const QString& text, qsizetype at)
{
    qsizetype i = at;
    while (i > 0 && isBlank(text.at(i - 1)))
        --i;
    return i == 0 || QStringView(u"\n;{['>$#%").contains(text.at(i - 1));
}

// What an expect script sends to a password prompt: the string of "send" (or "exp_send") after an "expect" whose
// patterns ask for a password ("assword:", "Enter passphrase"), on the lines after it, in a branch of "expect { ... }"
// or in "expect -c '...'". The string's line end ("\r") stays; a variable or a command's result stays.
void expectHits(const QString& text, Hits& hits)
{
    const qsizetype first = text.indexOf(u"expect");
    if (first < 0)
        return;
    static const QRegularExpression command = pattern(uR"re((?<![\w$.-])(?:(expect)|send|exp_send)(?![\w.-]))re"_s);
    static const QRegularExpression asks
        = pattern(uR"re(assword|passphrase|passcode)re"_s, QRegularExpression::CaseInsensitiveOption);
    // A prompt's pattern stands this near before the answer sent to it.
    constexpr qsizetype reach = 1024;
    bool script = false;
    // Where the text that may hold the pattern of the prompt answered next starts.
    qsizetype patternsFrom = -1;
    qsizetype resumeAt = 0;
    QRegularExpressionMatchIterator it = command.globalMatch(text, first, QRegularExpression::NormalMatch,
                                                             QRegularExpression::DontCheckSubjectStringMatchOption);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < resumeAt || !scriptCommandAt(text, m.capturedStart()))
            continue;
        if (m.capturedLength(1) > 0) {
            script = true;
            patternsFrom = m.capturedEnd();
            continue;
        }
        if (!script)
            continue;
        // Past send's options ("--", "-s", "-i <id>") to its string, in quotes or braces, on the same line.
        qsizetype i = m.capturedEnd();
        for (;;) {
            while (i < text.size() && isBlank(text.at(i)))
                ++i;
            if (i >= text.size() || text.at(i) != u'-')
                break;
            const qsizetype option = i;
            while (i < text.size() && !text.at(i).isSpace())
                ++i;
            if (QStringView(text).mid(option, i - option) == u"-i") {
                while (i < text.size() && isBlank(text.at(i)))
                    ++i;
                while (i < text.size() && !text.at(i).isSpace())
                    ++i;
            }
        }
        if (i >= text.size() || (text.at(i) != u'"' && text.at(i) != u'{'))
            continue;
        const QChar close = text.at(i) == u'"' ? u'"' : u'}';
        qsizetype end = i + 1;
        while (end < text.size() && text.at(end) != close && text.at(end) != u'\n')
            end += text.at(end) == u'\\' && close == u'"' ? 2 : 1;
        // A string left open is none: what its line holds after it is not read again.
        if (end >= text.size() || text.at(end) != close) {
            resumeAt = end;
            continue;
        }
        const qsizetype start = m.capturedStart();
        const bool asked = patternsFrom >= 0 && start - patternsFrom <= reach
            && asks.match(QStringView(text).mid(patternsFrom, start - patternsFrom)).hasMatch();
        patternsFrom = end + 1;
        resumeAt = end + 1;
        QStringView sent = QStringView(text).mid(i + 1, end - i - 1);
        // Its line end stays: "\r" as the script writes it, or the carriage return it is where JSON's escapes were
        // read.
        for (;;) {
            if (sent.endsWith(u"\\r") || sent.endsWith(u"\\n"))
                sent.chop(2);
            else if (sent.endsWith(u'\r') || sent.endsWith(u'\n'))
                sent.chop(1);
            else
                break;
        }
        if (asked && !sent.isEmpty() && !sent.startsWith(u'$') && !sent.startsWith(u'['))
            addHit(hits, i + 1, i + 1 + sent.size(), redacted);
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

// ---- Credential files and statements ------------------------------------------------------------------------------

// Whether the part of `at`'s line before it names an account: "CREATE USER", "ALTER ROLE", "... LOGIN PASSWORD",
// "GRANT ... IDENTIFIED BY".
bool accountBefore(const QString& text, qsizetype at)
{
    static const QRegularExpression account
        = pattern(uR"re(\b(?:user|role|login|grant)\b)re"_s, QRegularExpression::CaseInsensitiveOption);
    if (at <= 0)
        return false;
    constexpr qsizetype longestStatement = 512;
    const qsizetype from = qMax(text.lastIndexOf(u'\n', at - 1) + 1, at - longestStatement);
    return account.match(text.mid(from, at - from)).hasMatch();
}

// SQL that sets a password, in a statement about an account: "IDENTIFIED BY '...'" (also "IDENTIFIED WITH plugin BY",
// "BY PASSWORD", and a bare word as Oracle takes it), "[WITH] PASSWORD '...'"; and "SET PASSWORD [FOR ...] =
// [PASSWORD(]'...'".
void sqlHits(const QString& text, Hits& hits)
{
    static const QRegularExpression head = pattern(
        uR"re(\b(?:(identified[ \t]++(?:with[ \t]++[\w-]{1,64}+[ \t]++)?by)|(set[ \t]++password\b[^=\n]{0,200}+=)re"
        uR"re([ \t]*+(?:(?:old_)?password[ \t]*+\()?)|password(?=[ \t]))[ \t]*+(?:password[ \t]++)?)re"_s,
        QRegularExpression::CaseInsensitiveOption);
    eachMatch(head, text, [&](const QRegularExpressionMatch& m) {
        const qsizetype at = m.capturedEnd();
        if (at >= text.size())
            return;
        const QChar quote = text.at(at);
        qsizetype end = at + 1;
        if (quote == u'\'' || quote == u'"') {
            while (end < text.size() && text.at(end) != quote && text.at(end) != u'\n')
                ++end;
            // A quote that is closed and holds a word ("password 'x'", not the closing quote of "Enter password ").
            if (end >= text.size() || text.at(end) != quote || end == at + 1 || text.at(at + 1).isSpace())
                return;
            if (m.capturedView(2).isEmpty() && !accountBefore(text, m.capturedStart()))
                return;
            if (!placeholder(QStringView(text).mid(at + 1, end - at - 1)))
                addHit(hits, at + 1, end, redacted);
            return;
        }
        if (m.capturedView(1).isEmpty() || !accountBefore(text, m.capturedStart()))
            return;
        end = at;
        while (end < text.size() && !text.at(end).isSpace() && text.at(end) != u';')
            ++end;
        if (!placeholder(QStringView(text).mid(at, end - at)))
            addHit(hits, at, end, redacted);
    });
}

// Where the host of a password file's entry that ends at `end` starts: "*", a name or an address with a letter or a
// dot ("db01", "10.0.0.5"), or an address in brackets, at the start of a word; -1 when none does.
qsizetype hostStart(const QString& text, qsizetype end)
{
    constexpr qsizetype longestHost = 253;
    qsizetype start = end;
    if (start > 0 && text.at(start - 1) == u'*') {
        --start;
    } else if (start > 0 && text.at(start - 1) == u']') {
        --start;
        while (start > 0 && end - start < 48 && text.at(start - 1) != u'[')
            --start;
        if (start == 0 || text.at(start - 1) != u'[')
            return -1;
        --start;
    } else {
        bool named = false;
        while (start > 0 && end - start < longestHost
               && (isAsciiLetter(text.at(start - 1)) || isAsciiDigit(text.at(start - 1)) || text.at(start - 1) == u'.'
                   || text.at(start - 1) == u'-')) {
            named = named || isAsciiLetter(text.at(start - 1)) || text.at(start - 1) == u'.';
            --start;
        }
        if (start == end || !named)
            return -1;
    }
    if (start > 0 && (text.at(start - 1).isLetterOrNumber() || QStringView(u"_.:*@/\\-").contains(text.at(start - 1))))
        return -1;
    return start;
}

// PostgreSQL's password file, "host:port:database:user:password" ("*" for any of the first four), shown by cat,
// echoed into the file or typed: the password runs to the end of a line that is the entry alone, else to the quote
// that opened the entry or the next blank. It holds no colon but an escaped one ("\:"): a line of more fields (a
// shadow entry, a fingerprint) is no entry.
void pgpassHits(const QString& text, Hits& hits)
{
    // The fields after the host: a search for them starts only at a colon, and the host is read back from there.
    static const QRegularExpression fields
        = pattern(uR"re(:(?:\*|[0-9]{1,5}+):(?:\*|[\w.$-]{1,63}+):(?:\*|[\w.$-]{1,63}+):(?=[^\s'":]))re"_s);
    eachMatch(fields, text, [&](const QRegularExpressionMatch& m) {
        const qsizetype host = hostStart(text, m.capturedStart());
        if (host < 0)
            return;
        const qsizetype start = m.capturedEnd();
        qsizetype end = start;
        if (startsItsLine(text, host)) {
            end = lineEndBefore(text, start, {});
        } else {
            const QChar opened = host > 0 ? text.at(host - 1) : QChar();
            const bool quoted = opened == u'\'' || opened == u'"';
            while (end < text.size() && text.at(end) != u'\n'
                   && (quoted ? text.at(end) != opened : !text.at(end).isSpace()))
                ++end;
        }
        const QStringView password = QStringView(text).mid(start, end - start);
        for (qsizetype i = 0; i < password.size(); ++i) {
            if (password.at(i) == u'\\')
                ++i;
            else if (password.at(i) == u':')
                return;
        }
        if (!placeholder(password))
            addHit(hits, start, end, redacted);
    });
}

// The private lines of a PuTTY key file, as many as "Private-Lines: N" says, whatever they start with: an Ed25519 key
// has one, and a body that starts "AAAA" there is a key, not media data.
void puttyHits(const QString& text, Hits& hits)
{
    static const QString label = u"Private-Lines:"_s;
    constexpr qsizetype mostLines = 256;
    for (qsizetype at = text.indexOf(label); at >= 0; at = text.indexOf(label, at + label.size())) {
        qsizetype i = at + label.size();
        while (i < text.size() && isBlank(text.at(i)))
            ++i;
        qsizetype count = 0;
        while (i < text.size() && isAsciiDigit(text.at(i)) && count <= mostLines)
            count = count * 10 + text.at(i++).digitValue();
        qsizetype start = text.indexOf(u'\n', i);
        if (start < 0)
            return;
        ++start;
        qsizetype end = start;
        qsizetype masked = start;
        for (qsizetype line = 0; line < qMin(count, mostLines) && end < text.size(); ++line) {
            qsizetype lineEnd = text.indexOf(u'\n', end);
            if (lineEnd < 0)
                lineEnd = text.size();
            if (!base64Only(QStringView(text).mid(end, lineEnd - end).trimmed()))
                break;
            masked = lineEnd;
            end = lineEnd + 1;
        }
        addHit(hits, start, masked, redactedKey);
    }
}

// ---- Shapes of their own ------------------------------------------------------------------------------------------

// A rule that marks its match; "\K" in a pattern starts the marked part later (the rest of the match stays).
struct Rule
{
    QRegularExpression expression;
    QString mark;
};

// A pattern for tokens: it starts only where a run of token characters starts, so a long run is read once, not once
// from each of its characters, and not after a "/" or "+" inside a run of base64, whose data may spell a prefix. It
// need not end where the run does: a token glued to the text after it ("...EXAMPLE" then "ggg" once control
// characters are gone) is still one.
QRegularExpression tokenPattern(const QString& alternatives, const QString& allowedBefore = {})
{
    return pattern(u"(?:"_s + (allowedBefore.isEmpty() ? QString() : allowedBefore + u'|')
                   + u"(?<![A-Za-z0-9_-])(?<![A-Za-z0-9][+/]))(?:"_s + alternatives + u')');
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
        // Connection forms of database clients: user/password@host ("scott/tiger@orcl", "sys/pw@db:1521/svc"), the
        // host after the last "@" (a password may hold one) or after a password in double quotes; not a package, an
        // image or an action at a version ("actions/checkout@v4", "org/img@sha256:...", "logo@2x.png").
        { pattern(uR"re((?<![\w./@:$%-])[A-Za-z_][A-Za-z0-9_$#]{0,63}+/"\K[^"\s]{1,128}+(?="@[A-Za-z0-9]))re"_s),
          redacted },
        { pattern(
              uR"re((?<![\w./@:$%-])[A-Za-z_][A-Za-z0-9_$#]{0,63}+/\K)re"
              uR"re((?:[^\s/@"'`<>]{1,128}+@(?=[^\s/@"'`<>]{1,128}+@))*+[^\s/@"'`<>]{1,128}+)re"
              uR"re((?=@(?!v?[0-9]++(?:\.[0-9]++){0,2}(?![\w.])|[0-9]++x\.|[0-9a-f]{7,40}+(?![\w.])|sha[0-9]++:)re"
              uR"re(|(?:latest|main|master|HEAD|stable|next|nightly|develop|dev|canary|beta|alpha|edge)(?![\w.]))))re"_s),
          redacted },
        // Password hashes: crypt's forms (MD5, Apache's MD5, bcrypt, SHA-256, SHA-512, yescrypt, Argon2) after their
        // "$id$", and htpasswd's "{SHA}".
        { pattern(uR"re((?<![\w$])\$(?:1|2[aby]|5|6|apr1|y|argon2(?:id|i|d))\$\K(?:[A-Za-z0-9./=,+-]{0,64}+\$){1,4}+)re"
                  uR"re([A-Za-z0-9./+]{16,}+|\{SHA\}\K[A-Za-z0-9+/]{24,}+=*+)re"_s),
          redacted },
        // API keys: "sk-" keys of AI services, Google, payment processors' secret and restricted keys and webhook
        // secrets, email delivery (SendGrid, Mailgun, Mailchimp, Brevo, Resend), SMS and voice (Twilio API keys),
        // OAuth client secrets (Google, Azure), age identities. A published length is met give or take a few
        // characters, in any case; a longer run is masked that far.
        { tokenPattern(
              uR"re(sk-[A-Za-z0-9_-]{16,}+|AIza[0-9A-Za-z_-]{31,39}+|(?:sk|rk)_(?:live|test)_[0-9A-Za-z]{10,}+)re"
              uR"re(|whsec_[A-Za-z0-9+/=]{24,}+|SG\.[A-Za-z0-9_-]{16,32}\.[A-Za-z0-9_-]{16,64})re"
              uR"re(|key-[0-9a-zA-Z]{28,36}+|[0-9a-fA-F]{28,36}+-us[0-9]{1,2})re"
              uR"re(|xkeysib-[a-fA-F0-9]{60,68}+-[A-Za-z0-9]{12,20}+|re_[A-Za-z0-9]{6,10}+_[A-Za-z0-9]{20,28}+)re"
              uR"re(|SK[0-9a-fA-F]{28,36}+|GOCSPX-[A-Za-z0-9_-]{24,32}+|[A-Za-z0-9_~.]{3}[0-9]Q~[A-Za-z0-9_~.-]{28,38}+)re"
              uR"re(|(?i:AGE-SECRET-KEY-1)[0-9A-Za-z]{54,62}+)re"_s),
          redactedApiKey },
        // Tokens: source hosts (GitHub, GitLab, Bitbucket, Atlassian), chat platforms (Slack; Discord bot tokens in
        // three dotted parts; Telegram bot tokens "<id>:<secret>", also in a bot address), cloud and hosting
        // (AWS access keys, Google OAuth access and refresh tokens, DigitalOcean, Heroku, Netlify, Fly, Vercel,
        // Cloudflare origin keys, Vault, Terraform, Doppler, Databricks), package registries (npm, PyPI, Docker
        // Hub), and services (Hugging Face, Shopify, Square, Sentry, Grafana, New Relic, Postman, Linear, Notion,
        // Figma, Airtable). Lengths as above.
        { tokenPattern(
              uR"re(gh[pousr]_[A-Za-z0-9]{20,}+|github_pat_[A-Za-z0-9_]{20,}+)re"
              uR"re(|gl(?:pat|dt|rt|ptt|soat|cbt|ft|imt|oas|agent)-[A-Za-z0-9_-]{20,}+|GR1348941[A-Za-z0-9_-]{20,}+)re"
              uR"re(|ATBB[A-Za-z0-9_=.-]{20,}+|ATATT3[A-Za-z0-9_=-]{50,}+)re"
              uR"re(|xox[abeprs]-[A-Za-z0-9-]{10,}+|xox[a-z]-[0-9]{1,16}+-[A-Za-z0-9-]{8,}+)re"
              uR"re(|xapp-[0-9]-[A-Za-z0-9-]{10,}+|xoxe\.xox[bp]-[A-Za-z0-9-]{10,}+)re"
              uR"re(|[MNO][A-Za-z0-9_-]{23,27}\.[A-Za-z0-9_-]{6}\.[A-Za-z0-9_-]{27,40}|[0-9]{8,10}:[A-Za-z0-9_-]{31,39}+)re"
              uR"re(|(?:AKIA|ASIA|ABIA|ACCA)[0-9A-Za-z]{14,18}+|ya29\.[0-9A-Za-z_-]{20,}+|1//0[A-Za-z0-9_-]{40,}+)re"
              uR"re(|do[opr]_v1_[a-fA-F0-9]{60,68}+|HRKU-[A-Za-z0-9_-]{20,}+|nfp_[A-Za-z0-9]{32,40}+|fo1_[A-Za-z0-9_-]{39,}+)re"
              uR"re(|fm[12][ar]?_[A-Za-z0-9+/=_-]{50,}+|vercel_[A-Za-z0-9_-]{24,}+)re"
              uR"re(|v1\.0-[a-fA-F0-9]{20,28}+-[a-fA-F0-9]{140,152}+)re"
              uR"re(|hv[sb]\.[A-Za-z0-9_-]{24,}+|[A-Za-z0-9]{14}\.atlasv1\.[A-Za-z0-9_=-]{60,}+)re"
              uR"re(|dp\.(?:pt|st|sa|ct|scim|audit)\.[A-Za-z0-9]{40,}+|dapi[a-fA-F0-9]{28,36}+)re"
              uR"re(|npm_[A-Za-z0-9]{32,40}+|pypi-Ag[A-Za-z0-9_-]{50,}+|dckr_(?:pat|oat)_[A-Za-z0-9_-]{20,}+)re"
              uR"re(|hf_[A-Za-z0-9]{30,38}+|shp(?:at|ca|pa|ss)_[a-fA-F0-9]{28,36}+|sq0(?:atp|csp)-[0-9A-Za-z_-]{20,47}+)re"
              uR"re(|EAAA[A-Za-z0-9_-]{56,64}+|sntr[ysu]_[A-Za-z0-9+/=_]{40,}+|gl(?:c|sa)_[A-Za-z0-9+/=_-]{32,}+)re"
              uR"re(|NRAK-[A-Za-z0-9]{23,31}+|PMAK-[a-fA-F0-9]{20,28}+-[a-fA-F0-9]{30,38}+|lin_api_[A-Za-z0-9]{36,44}+)re"
              uR"re(|(?:secret|ntn)_[A-Za-z0-9]{43,}+|figd_[A-Za-z0-9_-]{40,}+)re"
              uR"re(|pat[A-Za-z0-9]{12,16}+\.[a-fA-F0-9]{60,68}+)re"_s,
              u"(?<=/bot)"_s),
          redactedToken },
        { tokenPattern(uR"re(eyJ[A-Za-z0-9_-]{5,}+\.[A-Za-z0-9_-]{5,}+\.[A-Za-z0-9_-]*+)re"_s), redactedJwt },
        // The secret after an access key id in s3fs's password file ("[bucket:]AKIA...:secret").
        { tokenPattern(uR"re((?:AKIA|ASIA|ABIA|ACCA)[0-9A-Za-z]{14,18}+:\K[A-Za-z0-9/+=]{20,}+)re"_s), redacted },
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
    puttyHits(text, hits);
    assignmentHits(text, hits);
    elementHits(text, hits);
    commandLinesHits(text, hits);
    authorizationHits(text, hits);
    cookieHits(text, hits);
    cookieFileHits(text, hits);
    sqlHits(text, hits);
    pgpassHits(text, hits);
    expectHits(text, hits);
    ruleHits(text, hits);
    return hits;
}

// A line of code that brings names in: "import x", "from m import x", "use a::b", "#include", "} from './m'".
bool importLine(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line.at(i)))
        ++i;
    static const QStringList starts { u"import "_s, u"from "_s, u"use "_s, u"#include"_s, u"@import "_s, u"} from "_s };
    const QStringView rest = line.mid(i);
    return std::any_of(starts.begin(), starts.end(), [rest](const QString& start) { return rest.startsWith(start); });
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
    qsizetype lineStart = 0;
    // Whether the current line is an import, once a repeat on it asks.
    bool lineRead = false;
    bool importing = false;
    for (qsizetype i = 0; i < text.size();) {
        while (i < text.size() && edge(text.at(i))) {
            if (text.at(i) == u'\n') {
                lineStart = i + 1;
                lineRead = false;
            }
            ++i;
        }
        const qsizetype start = i;
        while (i < text.size() && !edge(text.at(i)))
            ++i;
        if (i - start < shortest)
            continue;
        const auto found = marks.constFind(text.mid(start, i - start));
        if (found == marks.cend())
            continue;
        // An import names the variable that held the value, not the value.
        if (!lineRead) {
            importing = importLine(QStringView(text).mid(lineStart));
            lineRead = true;
        }
        if (!importing)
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

// A string in single quotes that holds a quote of its own, written '\'' (as bash shows an alias or traces "bash -c
// '...'", and as a user types one): what it holds, read as the shell reads it, is read for secrets too, and what is
// found there is masked in the text.
void requotedHits(const QString& text, Hits& hits)
{
    static const QString quote = u"'\\''"_s;
    for (qsizetype found = text.indexOf(quote); found >= 0;) {
        const qsizetype lineStart = text.lastIndexOf(u'\n', found) + 1;
        qsizetype lineEnd = text.indexOf(u'\n', found);
        if (lineEnd < 0)
            lineEnd = text.size();
        for (qsizetype i = lineStart; i < lineEnd;) {
            const QChar c = text.at(i);
            if (c == u'\\') {
                i += 2;
                continue;
            }
            if (c == u'"') {
                ++i;
                while (i < lineEnd && text.at(i) != u'"')
                    i += text.at(i) == u'\\' ? 2 : 1;
                ++i;
                continue;
            }
            if (c != u'\'') {
                ++i;
                continue;
            }
            Unescaped held;
            bool requoted = false;
            qsizetype j = i + 1;
            while (j < lineEnd) {
                const bool escaped = text.at(j) == u'\'' && j + quote.size() <= lineEnd
                    && QStringView(text).mid(j, quote.size()) == quote;
                if (text.at(j) == u'\'' && !escaped)
                    break;
                held.origin.append(j);
                held.text += text.at(j);
                j += escaped ? quote.size() : 1;
                requoted = requoted || escaped;
            }
            held.origin.append(j);
            if (requoted) {
                for (const Hit& hit : hitsIn(held.text))
                    hits.append({ held.origin.at(hit.start), held.origin.at(hit.end), hit.mark });
            }
            i = j + 1;
        }
        found = text.indexOf(quote, lineEnd);
    }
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
    requotedHits(valid, hits);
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
