#include "platform/VCardReader.h"

#include <QMultiMap>
#include <QStringDecoder>

#include <optional>

namespace {
struct Property
{
    QByteArray name;
    QMultiMap<QByteArray, QByteArray> params;
    QByteArray value;
};

// The colon that ends a line's name and parameters; parameter values may quote a colon.
qsizetype valueColon(const QByteArray& line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == '"')
            quoted = !quoted;
        else if (line.at(i) == ':' && !quoted)
            return i;
    }
    return -1;
}

bool isQuotedPrintable(const QByteArray& head)
{
    return head.toUpper().contains("QUOTED-PRINTABLE");
}

// Joins folded lines (a line break followed by a space or tab) and quoted-printable soft line breaks (a value that
// ends in "=", vCard 2.1), so each property is one line.
QList<QByteArray> logicalLines(const QByteArray& data)
{
    QList<QByteArray> lines;
    for (QByteArray raw : data.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (!lines.isEmpty()) {
            QByteArray& current = lines.last();
            const qsizetype colon = valueColon(current);
            if (colon >= 0 && current.endsWith('=') && isQuotedPrintable(current.left(colon))) {
                current.chop(1);
                current += raw;
                continue;
            }
            if (raw.startsWith(' ') || raw.startsWith('\t')) {
                current += raw.mid(1);
                continue;
            }
        }
        if (!raw.trimmed().isEmpty())
            lines << raw;
    }
    return lines;
}

QList<QByteArray> splitOutsideQuotes(const QByteArray& text, char separator)
{
    QList<QByteArray> parts;
    QByteArray part;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == separator && !quoted) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    return parts;
}

std::optional<Property> parseLine(const QByteArray& line)
{
    const qsizetype colon = valueColon(line);
    if (colon <= 0)
        return std::nullopt;
    const QList<QByteArray> head = splitOutsideQuotes(line.left(colon), ';');
    Property property;
    const QByteArray name = head.first().trimmed().toUpper();
    property.name = name.mid(name.lastIndexOf('.') + 1);
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QByteArray param = head.at(i).trimmed();
        const qsizetype equals = param.indexOf('=');
        if (equals < 0) {
            // vCard 2.1 names bare parameters: "TEL;CELL;QUOTED-PRINTABLE:...".
            const QByteArray bare = param.toUpper();
            const bool encoding
                = bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "B" || bare == "8BIT" || bare == "7BIT";
            property.params.insert(encoding ? QByteArray("ENCODING") : QByteArray("TYPE"), bare);
            continue;
        }
        QByteArray value = param.mid(equals + 1);
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        property.params.insert(param.left(equals).trimmed().toUpper(), value);
    }
    property.value = line.mid(colon + 1);
    return property;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray decodeQuotedPrintable(const QByteArray& value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == '=' && i + 2 < value.size() && hexValue(value.at(i + 1)) >= 0
            && hexValue(value.at(i + 2)) >= 0) {
            bytes += char(hexValue(value.at(i + 1)) * 16 + hexValue(value.at(i + 2)));
            i += 2;
        } else {
            bytes += value.at(i);
        }
    }
    return bytes;
}

// The property's value as text: transfer encoding undone, then decoded in its charset (UTF-8 unless it names one
// we know).
QString textValue(const Property& property)
{
    const bool quotedPrintable = property.params.value("ENCODING").toUpper() == "QUOTED-PRINTABLE";
    const QByteArray bytes = quotedPrintable ? decodeQuotedPrintable(property.value) : property.value;
    const QByteArray charset = property.params.value("CHARSET");
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

QString unescape(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            result += (next == QLatin1Char('n') || next == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : next;
        } else {
            result += text.at(i);
        }
    }
    return result;
}

// Structured values ("N:Family;Given;;;") split at semicolons that are not escaped.
QStringList components(const QString& text)
{
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            part += text.at(i);
            part += text.at(++i);
        } else if (text.at(i) == QLatin1Char(';')) {
            parts << unescape(part);
            part.clear();
        } else {
            part += text.at(i);
        }
    }
    parts << unescape(part);
    return parts;
}

QByteArray decodeBase64(const QByteArray& text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            compact += c;
    }
    const auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    return result ? *result : QByteArray();
}

// Inline photos only: base64 (vCard 2.1 and 3.0) or a data: URI (4.0); links to elsewhere are not fetched.
QByteArray photoBytes(const Property& property)
{
    const QByteArray encoding = property.params.value("ENCODING").toUpper();
    if (encoding == "B" || encoding == "BASE64")
        return decodeBase64(property.value);
    const QByteArray value = property.value.trimmed();
    if (!value.toLower().startsWith("data:"))
        return {};
    const qsizetype comma = value.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray meta = value.mid(5, comma - 5).toLower();
    const QByteArray payload = value.mid(comma + 1);
    return meta.endsWith(";base64") ? decodeBase64(payload) : QByteArray::fromPercentEncoding(payload);
}

void apply(ContactCard& card, const Property& property)
{
    const QByteArray& name = property.name;
    if (name == "FN") {
        card.formattedName = unescape(textValue(property)).trimmed();
    } else if (name == "N") {
        const QStringList parts = components(textValue(property));
        card.familyName = parts.value(0).trimmed();
        card.givenName = parts.value(1).trimmed();
    } else if (name == "ORG") {
        card.organization = components(textValue(property)).value(0).trimmed();
    } else if (name == "TEL") {
        QString phone = unescape(textValue(property)).trimmed();
        if (phone.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            phone = phone.mid(4);
        if (!phone.isEmpty())
            card.phones << phone;
    } else if (name == "EMAIL") {
        const QString email = unescape(textValue(property)).trimmed();
        if (!email.isEmpty())
            card.emails << email;
    } else if (name == "PHOTO" && card.photo.isEmpty()) {
        card.photo = photoBytes(property);
    }
}
} // namespace

QList<ContactCard> VCardReader::parse(const QByteArray& data)
{
    QList<ContactCard> cards;
    std::optional<ContactCard> card;
    // Cards nested inside a card (the AGENT property of vCard 2.1) are skipped.
    int nested = 0;
    for (const QByteArray& line : logicalLines(data)) {
        const std::optional<Property> property = parseLine(line);
        if (!property)
            continue;
        const bool vcard = property->value.trimmed().toUpper() == "VCARD";
        if (property->name == "BEGIN" && vcard) {
            if (card)
                ++nested;
            else
                card.emplace();
        } else if (property->name == "END" && vcard) {
            if (nested > 0) {
                --nested;
            } else if (card) {
                cards << *card;
                card.reset();
            }
        } else if (card && nested == 0) {
            apply(*card, *property);
        }
    }
    return cards;
}
