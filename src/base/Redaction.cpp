#include "base/Redaction.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <functional>
#include <optional>
#include <utility>

namespace {
using namespace Qt::StringLiterals;

const QString redacted = u"[redacted]"_s;
const QString redactedKey = u"[redacted-private-key]"_s;
const QString ellipsis = u"..."_s;

constexpr auto insensitive = QRegularExpression::CaseInsensitiveOption;

QRegularExpression pattern(const QString& text, QRegularExpression::PatternOptions options = {})
{
    QRegularExpression expression(text, options | QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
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

bool secretWord(const QList<Word>& words, qsizetype index)
{
    const Word& word = words.at(index);
    if (keyWords.contains(word.text))
        return true;
    // "KEY" names a secret only after another word: API_KEY, access-key, AccessKeyId, but not "key" or "keyboard".
    if (word.text == QLatin1String("key"))
        return index > 0;
    for (const QString& ending : gluedEndings) {
        if (word.text.endsWith(ending))
            return true;
    }
    // "DBPASS", "MYSQLPWD": glued short forms only in capitals, so "bypass" and "compass" stay.
    return word.upper && (word.text.endsWith(QLatin1String("pass")) || word.text.endsWith(QLatin1String("pwd")));
}

// A name holds a secret when one of its words is a key word; for a command-line option only its last word counts, so
// "--password-file" and "--token-count" name no secret.
bool secretName(QStringView name, bool lastWordOnly)
{
    const QList<Word> words = wordsOf(name);
    if (words.isEmpty())
        return false;
    if (lastWordOnly)
        return secretWord(words, words.size() - 1);
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (secretWord(words, i))
            return true;
    }
    return false;
}

// The first match from `from` on. The subject was made valid UTF-16 once (mask()): checking it again on every call
// would cost its whole length each time.
QRegularExpressionMatch find(const QRegularExpression& expression, const QString& text, qsizetype from)
{
    return expression.match(text, from, QRegularExpression::NormalMatch,
                            QRegularExpression::DontCheckSubjectStringMatchOption);
}

// ---- Replacing ----------------------------------------------------------------------------------------------------

using Replacer = std::function<std::optional<QString>(const QRegularExpressionMatch&)>;

// Each match that `replace` gives a text for is replaced by it. A match it declines is searched again from its second
// character, so a declined match never hides a secret inside it.
QString replaceMatches(const QString& text, const QRegularExpression& expression, const Replacer& replace)
{
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (from < text.size()) {
        const QRegularExpressionMatch match = find(expression, text, from);
        if (!match.hasMatch())
            break;
        const std::optional<QString> replacement = replace(match);
        if (!replacement) {
            from = match.capturedStart() + 1;
            continue;
        }
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        out += *replacement;
        copied = match.capturedEnd();
        from = qMax(match.capturedEnd(), match.capturedStart() + 1);
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// ---- Key blocks ---------------------------------------------------------------------------------------------------

// PEM, OpenSSH and PGP armour ("-----BEGIN ... PRIVATE KEY-----") and SSH2 ("---- BEGIN SSH2 ENCRYPTED PRIVATE KEY
// ----"): only labels of private or secret keys.
const QRegularExpression& blockBegin()
{
    static const QRegularExpression expression
        = pattern(u"-{4,5}[ \\t]*BEGIN [A-Z0-9 ]*?(?:PRIVATE|SECRET)[A-Z0-9 ]*?[ \\t]*-{4,5}"_s);
    return expression;
}

const QRegularExpression& blockEnd()
{
    static const QRegularExpression expression
        = pattern(u"-{4,5}[ \\t]*END [A-Z0-9 ]*?(?:PRIVATE|SECRET)[A-Z0-9 ]*?[ \\t]*-{4,5}"_s);
    return expression;
}

// From BEGIN to END; from the text's start to an END whose BEGIN lies before the text (a window cut into the key);
// from a BEGIN to the text's end when its END lies after it.
QString maskKeyBlocks(const QString& text)
{
    QString out;
    qsizetype copied = 0;
    const QRegularExpressionMatch firstBegin = find(blockBegin(), text, 0);
    const QRegularExpressionMatch firstEnd = find(blockEnd(), text, 0);
    if (firstEnd.hasMatch() && (!firstBegin.hasMatch() || firstEnd.capturedStart() < firstBegin.capturedStart())) {
        out += redactedKey;
        copied = firstEnd.capturedEnd();
    }
    while (copied < text.size()) {
        const QRegularExpressionMatch begin = find(blockBegin(), text, copied);
        if (!begin.hasMatch())
            break;
        out += QStringView(text).mid(copied, begin.capturedStart() - copied);
        out += redactedKey;
        const QRegularExpressionMatch end = find(blockEnd(), text, begin.capturedEnd());
        copied = end.hasMatch() ? end.capturedEnd() : text.size();
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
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
        digit = digit || (c >= u'0' && c <= u'9');
    }
    return upper && lower && digit;
}

// Two or more key body lines in a row become one mark, with a shorter base64 line before them when it is the text's
// first (a window that starts inside the key), and the body's shorter last line and a PGP checksum after them.
QString maskKeyBodies(const QString& text)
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
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < lines.size();) {
        qsizetype last = i;
        while (last < lines.size() && keyBodyLine(lines.at(last).trimmed))
            ++last;
        if (last - i < 2) {
            i = qMax(last, i + 1);
            continue;
        }
        // Only the text's first line can be a body line cut short.
        qsizetype first = i;
        if (first == 1 && base64Only(lines.at(0).trimmed))
            first = 0;
        if (last < lines.size() && base64Only(lines.at(last).trimmed))
            ++last;
        if (last < lines.size() && lines.at(last).trimmed.startsWith(u'=') && base64Only(lines.at(last).trimmed))
            ++last;
        out += QStringView(text).mid(copied, lines.at(first).start - copied);
        out += redactedKey;
        copied = lines.at(last - 1).end;
        i = last;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// ---- The rules ----------------------------------------------------------------------------------------------------

struct Rule
{
    QRegularExpression expression;
    Replacer replace;
};

// What a plain rule puts in place of its match: the captured text of `keep` followed by the mark.
Replacer keeping(int keep, const QString& mark)
{
    return [keep, mark](const QRegularExpressionMatch& m) -> std::optional<QString> { return m.captured(keep) + mark; };
}

Replacer marking(const QString& mark)
{
    return [mark](const QRegularExpressionMatch&) -> std::optional<QString> { return mark; };
}

const QList<Rule>& rules()
{
    static const QList<Rule> list {
        // name = value, name: value, "name": "value", a quoted value whole with its spaces. The name's words decide.
        { pattern(
              uR"re((?<![\w.$-])(["']?)([A-Za-z_][\w.-]*)(["']?)([ \t]*[:=][ \t]*)(?:(["'])([^"'\r\n]{6,})(?=\5)|(["']?)([^\s"'&]{6,})))re"_s),
          [](const QRegularExpressionMatch& m) -> std::optional<QString> {
              if (!secretName(m.capturedView(2), false))
                  return std::nullopt;
              // A quoted JSON or YAML key keeps its separator and quotes; a bare name reads NAME=[redacted], and the
              // closing quote of its value stays after the mark.
              if (!m.capturedView(1).isEmpty() && !m.capturedView(3).isEmpty())
                  return m.captured(1) + m.captured(2) + m.captured(3) + m.captured(4) + m.captured(5) + m.captured(7)
                      + redacted;
              return m.captured(1) + m.captured(2) + u"="_s + redacted;
          } },
        // --password pw, --api-key=..., --client-secret "two words"; the option's last word decides.
        { pattern(uR"re((?<![\w-])(--[A-Za-z0-9][\w-]*)(=|[ \t]+)(?:(["'])([^"'\r\n]+)(?=\3)|([^\s"'-][^\s"']*)))re"_s),
          [](const QRegularExpressionMatch& m) -> std::optional<QString> {
              if (!secretName(m.capturedView(1), true))
                  return std::nullopt;
              return m.captured(1) + m.captured(2) + m.captured(3) + redacted;
          } },
        // scheme://user:password@host; the scheme starts only where a word does, so a long run of letters is tried
        // once, not once per letter.
        { pattern(uR"re((?<![A-Za-z0-9+.-])([A-Za-z][A-Za-z0-9+.-]*://[^\s:/@"'<>]*:)[^\s@/"'<>]+(?=@))re"_s),
          keeping(1, redacted) },
        // Authorization: Bearer|Basic|Token credential (also Proxy-Authorization, and as a JSON member).
        { pattern(uR"re((authorization["']?[ \t]*[:=][ \t]*["']?(?:bearer|basic|token)[ \t]+)[A-Za-z0-9._~+/=-]+)re"_s,
                  insensitive),
          keeping(1, redacted) },
        // curl -u 'user:pass word', curl -u user:password, --user=user:password
        { pattern(
              uR"re((\bcurl\b[^\r\n]*?[ \t](?:-u[ \t]*|--user(?:[ \t]+|=))(["'])[^:"'\r\n]*:)[^"'\r\n]+(?=\2))re"_s),
          keeping(1, redacted) },
        { pattern(uR"re((\bcurl\b[^\r\n]*?[ \t](?:-u[ \t]*|--user(?:[ \t]+|=))[^\s:"']+:)[^\s"']+)re"_s),
          keeping(1, redacted) },
        // mysql -ppassword (glued: a bare -p asks for it), sshpass -p password
        { pattern(
              uR"re((\b(?:mysql|mysqldump|mysqladmin|mariadb|mariadb-dump)\b[^\r\n]*?[ \t]-p)(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"'-]\S*))re"_s),
          keeping(1, redacted) },
        { pattern(uR"re((\bsshpass[ \t]+-p[ \t]*(["']?))(?:(?<=["'])[^"'\r\n]+(?=\2)|[^\s"']+))re"_s),
          keeping(1, redacted) },
        // Provider keys and tokens.
        { pattern(uR"re(\bsk-[A-Za-z0-9_-]{16,}|\bAIza[0-9A-Za-z_-]{35})re"_s), marking(u"[redacted-api-key]"_s) },
        { pattern(
              uR"re(\b(?:gh[pousr]_[A-Za-z0-9]{20,}|github_pat_[A-Za-z0-9_]{20,}|xox[abeprs]-[A-Za-z0-9-]{10,}|glpat-[A-Za-z0-9_-]{20,}|(?:AKIA|ASIA)[0-9A-Z]{16}))re"_s),
          marking(u"[redacted-token]"_s) },
        { pattern(uR"re(\beyJ[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]{5,}\.[A-Za-z0-9_-]*)re"_s),
          marking(u"[redacted-jwt]"_s) },
    };
    return list;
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
    QString masked = maskKeyBodies(maskKeyBlocks(validUtf16(text)));
    for (const Rule& rule : rules())
        masked = replaceMatches(masked, rule.expression, rule.replace);
    return masked;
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
