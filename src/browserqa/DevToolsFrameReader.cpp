#include "browserqa/DevToolsFrameReader.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QtEndian>

#include <cstring>

namespace {
enum Opcode : quint8 { Continuation = 0x0, Text = 0x1, Binary = 0x2, Close = 0x8, Ping = 0x9, Pong = 0xA };
constexpr qsizetype maxControlPayload = 125;
const QByteArray ellipsis = QByteArrayLiteral("\xE2\x80\xA6");

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

uint hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return uint(c - '0');
    if (c >= 'a' && c <= 'f')
        return uint(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return uint(c - 'A' + 10);
    return 0;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("DevToolsFrameReader", text);
}
} // namespace

void DevToolsFrameReader::feed(QByteArrayView bytes, Output& out)
{
    if (m_framing == Framing::NulEnded) {
        feedNulEnded(bytes, out);
        return;
    }
    qsizetype i = 0;
    while (i < bytes.size() && m_stage != Stage::Done) {
        if (m_stage == Stage::Header) {
            m_header.append(bytes[i++]);
            if (readHeader(out) && m_left == 0)
                endFrame(out);
            continue;
        }
        const qsizetype take = qsizetype(std::min<quint64>(m_left, quint64(bytes.size() - i)));
        const QByteArrayView piece = bytes.sliced(i, take);
        if (m_opcode >= Close)
            m_control.append(piece);
        else
            m_message.feed(piece);
        i += take;
        m_left -= quint64(take);
        if (m_left == 0)
            endFrame(out);
    }
}

void DevToolsFrameReader::feedNulEnded(QByteArrayView bytes, Output& out)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (!m_inMessage) {
            m_inMessage = true;
            m_message.reset();
        }
        const auto* nul = static_cast<const char*>(std::memchr(bytes.data() + i, '\0', size_t(bytes.size() - i)));
        const qsizetype end = nul ? nul - bytes.data() : bytes.size();
        m_message.feed(bytes.sliced(i, end - i));
        i = end;
        if (!nul)
            return;
        ++i;
        m_inMessage = false;
        if (std::optional<QJsonObject> message = m_message.finish())
            out.messages.append(std::move(*message));
    }
}

// True once the header is whole and valid; the frame's payload comes next.
bool DevToolsFrameReader::readHeader(Output& out)
{
    if (m_header.size() < 2)
        return false;
    const auto first = quint8(m_header[0]);
    const auto second = quint8(m_header[1]);
    const quint8 length = second & 0x7F;
    const qsizetype needed = length == 126 ? 4 : length == 127 ? 10 : 2;
    if (m_header.size() < needed)
        return false;

    m_final = first & 0x80;
    m_opcode = first & 0x0F;
    if (first & 0x70) {
        broken(out, tr("The browser sent a frame with reserved bits set."));
        return false;
    }
    if (second & 0x80) {
        broken(out, tr("The browser sent a masked frame."));
        return false;
    }
    if (length == 126)
        m_left = qFromBigEndian<quint16>(m_header.constData() + 2);
    else if (length == 127)
        m_left = qFromBigEndian<quint64>(m_header.constData() + 2);
    else
        m_left = length;
    // The protocol keeps the highest bit clear; such a length would swallow every frame after it.
    if (m_left >> 63) {
        broken(out, tr("The browser sent a frame length with its highest bit set."));
        return false;
    }
    m_header.clear();

    switch (m_opcode) {
    case Close:
    case Ping:
    case Pong:
        if (!m_final || m_left > maxControlPayload) {
            broken(out, tr("The browser sent a control frame that is too long or split."));
            return false;
        }
        m_control.clear();
        break;
    case Continuation:
        if (!m_inMessage) {
            broken(out, tr("The browser continued a message it had not started."));
            return false;
        }
        break;
    case Text:
    case Binary:
        if (m_inMessage) {
            broken(out, tr("The browser started a message inside another."));
            return false;
        }
        m_inMessage = true;
        m_message.reset();
        break;
    default:
        broken(out, tr("The browser sent a frame of unknown kind %1.").arg(m_opcode));
        return false;
    }
    m_stage = Stage::Payload;
    return true;
}

void DevToolsFrameReader::endFrame(Output& out)
{
    m_stage = Stage::Header;
    if (m_opcode == Ping) {
        out.pings.append(std::exchange(m_control, {}));
    } else if (m_opcode == Close) {
        out.closed = true;
        if (m_control.size() >= 2) {
            out.closeCode = qFromBigEndian<quint16>(m_control.constData());
            out.closeReason = QString::fromUtf8(m_control.sliced(2));
        }
        m_stage = Stage::Done;
    } else if (m_opcode != Pong && m_final) {
        m_inMessage = false;
        if (std::optional<QJsonObject> message = m_message.finish())
            out.messages.append(std::move(*message));
    }
}

void DevToolsFrameReader::broken(Output& out, const QString& reason)
{
    out.error = reason;
    m_stage = Stage::Done;
}

void DevToolsFrameReader::BoundedJson::reset()
{
    *this = BoundedJson();
}

void DevToolsFrameReader::BoundedJson::feed(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && !m_tooLarge) {
        switch (m_where) {
        case Where::Skipping:
            skip(bytes, i);
            break;
        case Where::Literal:
            plainRun(bytes, i);
            if (i < bytes.size() && m_where == Where::Literal)
                literalByte(bytes[i++]);
            break;
        case Where::Outside:
            outside(bytes, i);
            break;
        case Where::Cutting:
            cut(bytes, i);
            break;
        }
    }
}

// Up to and including the next quote, which starts a literal; or up to a comma past maxValues, which starts a cut.
void DevToolsFrameReader::BoundedJson::outside(QByteArrayView bytes, qsizetype& i)
{
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype end = i;
    bool cutting = false;
    for (; end < size && data[end] != '"'; ++end) {
        const char c = data[end];
        if (c == '[' || c == '{') {
            ++m_values;
        } else if (c == ',') {
            if (m_values >= maxValues) {
                cutting = true;
                break;
            }
            ++m_values;
        }
        if (!isSpace(c))
            m_lastSignificant = c;
    }
    m_kept.append(data + i, end - i);
    i = end;
    if (cutting) {
        // The comma is left out with the members after it: the container ends where it was cut.
        ++i;
        m_where = Where::Cutting;
        m_cutDepth = 0;
        m_cutInString = false;
        m_backslash = false;
    } else if (i < size) {
        m_kept.append('"');
        ++i;
        startLiteral();
    }
    if (m_kept.size() > maxKeptBytes)
        m_tooLarge = true;
}

// Skips the rest of a container that ran out of values, up to its closing bracket, which is kept.
void DevToolsFrameReader::BoundedJson::cut(QByteArrayView bytes, qsizetype& i)
{
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    while (i < size) {
        const char c = data[i++];
        if (m_cutInString) {
            if (m_backslash)
                m_backslash = false;
            else if (c == '\\')
                m_backslash = true;
            else if (c == '"')
                m_cutInString = false;
        } else if (c == '"') {
            m_cutInString = true;
        } else if (c == '[' || c == '{') {
            ++m_cutDepth;
        } else if ((c == ']' || c == '}') && m_cutDepth-- == 0) {
            m_kept.append(c);
            m_lastSignificant = c;
            m_where = Where::Outside;
            return;
        }
    }
}

void DevToolsFrameReader::BoundedJson::startLiteral()
{
    m_where = Where::Literal;
    m_literalStart = m_kept.size();
    m_committed = m_literalStart;
    m_limit = m_lastSignificant == ':' && m_lastLiteralIsData ? dataBytes : textBytes;
    m_backslash = false;
    m_hexLeft = 0;
    m_awaitingLowSurrogate = false;
    m_utf8Left = 0;
}

// Plain ASCII characters of a literal, each one whole, copied in one go as far as the limit allows; escapes,
// multi-byte characters and the closing quote are left to literalByte().
void DevToolsFrameReader::BoundedJson::plainRun(QByteArrayView bytes, qsizetype& i)
{
    if (m_backslash || m_hexLeft > 0 || m_utf8Left > 0)
        return;
    const char* data = bytes.data();
    const qsizetype room = m_limit - (m_kept.size() - m_literalStart);
    const qsizetype end = i + std::min(room, bytes.size() - i);
    qsizetype j = i;
    while (j < end) {
        const auto byte = quint8(data[j]);
        if (byte >= 0x80 || byte == '"' || byte == '\\')
            break;
        ++j;
    }
    if (j == i)
        return;
    m_kept.append(data + i, j - i);
    m_committed = m_kept.size();
    m_awaitingLowSurrogate = false;
    i = j;
}

void DevToolsFrameReader::BoundedJson::literalByte(char c)
{
    const auto byte = quint8(c);
    if (!m_backslash && m_hexLeft == 0 && c == '"') {
        const qsizetype length = m_kept.size() - m_literalStart;
        m_lastLiteralIsData = length == 4 && std::memcmp(m_kept.constData() + m_literalStart, "data", 4) == 0;
        m_kept.append(c);
        m_where = Where::Outside;
        m_lastSignificant = c;
        return;
    }
    m_kept.append(c);
    bool whole = false;
    if (m_backslash) {
        m_backslash = false;
        if (c == 'u') {
            m_hexLeft = 4;
            m_hex = 0;
        } else {
            whole = true;
        }
    } else if (m_hexLeft > 0) {
        m_hex = m_hex * 16 + hexValue(c);
        if (--m_hexLeft == 0) {
            // A high surrogate is whole only with the low one that follows it.
            const bool high = m_hex >= 0xD800 && m_hex <= 0xDBFF;
            whole = !high || m_awaitingLowSurrogate;
            m_awaitingLowSurrogate = high && !m_awaitingLowSurrogate;
        }
    } else if (c == '\\') {
        m_backslash = true;
    } else if (byte >= 0xC0) {
        m_utf8Left = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        m_awaitingLowSurrogate = false;
    } else if ((byte & 0xC0) == 0x80 && m_utf8Left > 1) {
        --m_utf8Left;
    } else {
        m_utf8Left = 0;
        m_awaitingLowSurrogate = false;
        whole = true;
    }
    if (m_kept.size() - m_literalStart <= m_limit) {
        if (whole)
            m_committed = m_kept.size();
        return;
    }
    // Past the limit: keep up to the last whole character, and skip the rest of the string as it arrives.
    const bool escaped = m_backslash;
    m_kept.truncate(m_committed);
    m_kept.append(ellipsis);
    m_where = Where::Skipping;
    m_backslash = escaped;
    m_lastLiteralIsData = false;
}

void DevToolsFrameReader::BoundedJson::skip(QByteArrayView bytes, qsizetype& i)
{
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    while (i < size) {
        const char c = data[i++];
        if (m_backslash) {
            m_backslash = false;
        } else if (c == '\\') {
            m_backslash = true;
        } else if (c == '"') {
            m_kept.append(c);
            m_where = Where::Outside;
            m_lastSignificant = c;
            return;
        }
    }
}

std::optional<QJsonObject> DevToolsFrameReader::BoundedJson::finish()
{
    if (m_tooLarge)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(m_kept, &error);
    m_kept = QByteArray();
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}
