#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The browser's side of a DevTools connection as it arrives, read on a worker: WebSocket frames from the server
// (unmasked, no extensions), or the messages of a debugging pipe, each ended by a NUL byte; each message is parsed as
// a JSON object. A page may log a message of any size: while a message arrives, every string in it is kept up to
// textBytes of UTF-8 (whole characters and escapes, then "…"), a "data" value (a screencast frame or a screenshot) up
// to dataBytes, and the message up to maxValues values (each array or object is closed where they run out), so what
// is held and parsed stays small whatever the page sends. Not thread-safe: used by one thread at a time.
class DevToolsFrameReader final
{
public:
    enum class Framing { WebSocket, NulEnded };

    // More than maxTextUnits UTF-16 code units whatever the characters (an escape takes at most 6 bytes per unit), so
    // the controller's own cut decides what is shown.
    static constexpr qsizetype textBytes = 64 * 1024;
    static constexpr qsizetype dataBytes = 32 * 1024 * 1024;
    // A message whose kept form grows past this (a page sending megabytes of a number) is dropped whole.
    static constexpr qsizetype maxKeptBytes = 64 * 1024 * 1024;
    // The arrays, objects and members after the first of each that a message keeps: a parsed value takes ten times
    // the bytes of a short one written out ("0,"), so megabytes of numbers would be parsed into a gigabyte.
    static constexpr qsizetype maxValues = 256 * 1024;

    struct Output
    {
        QList<QJsonObject> messages; // text and binary messages that are JSON objects, in order
        QList<QByteArray> pings; // payloads to answer with a pong
        bool closed = false; // the browser sent its close frame; nothing after it is read
        quint16 closeCode = 0;
        QString closeReason;
        QString error; // the stream broke the protocol; nothing after it is read
    };

    explicit DevToolsFrameReader(Framing framing = Framing::WebSocket)
        : m_framing(framing)
    {
    }

    void feed(QByteArrayView bytes, Output& out);

private:
    // One message's JSON with its long strings cut while the bytes go by.
    class BoundedJson
    {
    public:
        void reset();
        void feed(QByteArrayView bytes);
        std::optional<QJsonObject> finish();

    private:
        enum class Where { Outside, Literal, Skipping, Cutting };
        void outside(QByteArrayView bytes, qsizetype& i);
        void cut(QByteArrayView bytes, qsizetype& i);
        void startLiteral();
        void plainRun(QByteArrayView bytes, qsizetype& i);
        void literalByte(char c);
        void skip(QByteArrayView bytes, qsizetype& i);

        QByteArray m_kept;
        Where m_where = Where::Outside;
        bool m_tooLarge = false;
        char m_lastSignificant = 0; // the last byte outside strings that is not white space
        bool m_lastLiteralIsData = false; // the string before it was "data"
        qsizetype m_literalStart = 0;
        qsizetype m_committed = 0; // where the literal's last whole character or escape ends
        qsizetype m_limit = 0;
        bool m_backslash = false;
        int m_hexLeft = 0;
        uint m_hex = 0;
        bool m_awaitingLowSurrogate = false;
        int m_utf8Left = 0;
        qsizetype m_values = 0; // arrays, objects and members after the first, as they come
        // While cutting: how deep inside the container being cut, and whether inside a string of it.
        int m_cutDepth = 0;
        bool m_cutInString = false;
    };

    enum class Stage { Header, Payload, Done };
    void feedNulEnded(QByteArrayView bytes, Output& out);
    bool readHeader(Output& out);
    void endFrame(Output& out);
    void broken(Output& out, const QString& reason);

    Framing m_framing;
    Stage m_stage = Stage::Header;
    QByteArray m_header;
    quint8 m_opcode = 0;
    bool m_final = false;
    quint64 m_left = 0;
    bool m_inMessage = false;
    QByteArray m_control;
    BoundedJson m_message;
};
