#pragma once

#include <QString>

// The one rule set that masks secrets in text before it leaves the application or lands in a shared row: assistant
// packets, clipboard copies, terminal work records and memory, browser evidence. Every caller goes through here, so a
// shape masked in one place is masked in all of them.
//
// What is masked, and what it becomes:
// - an assignment to a name that holds a key word as one of its words (API_KEY, DB_PASSWORD, PGPASSWORD, DBPASS,
//   clientSecret, accessToken, "SecretAccessKey" as a JSON key, ...) of a value of six or more characters, quoted
//   values whole with their spaces: the name followed by "=[redacted]" (a quoted JSON key keeps its separator and
//   gets "[redacted]" as its value);
// - the password of an address ("postgres://app:pw@host"), of "curl -u user:pw", of "--password pw", of mysql's
//   "-ppw" and of sshpass's "-p pw": "[redacted]" in its place;
// - the credential of an "Authorization: Bearer|Basic|Token ..." header: "[redacted]";
// - provider keys and tokens of well-known shapes: "[redacted-api-key]", "[redacted-token]", "[redacted-jwt]";
// - private key blocks (PEM, OpenSSH, PGP, SSH2) from BEGIN to END, from the text's start to an END line whose
//   BEGIN was cut off, from a BEGIN to the text's end, and any run of base64 lines that looks like a key body:
//   "[redacted-private-key]".
//
// Pure functions; any thread.
class Redaction final
{
public:
    Redaction() = delete;

    // The text masked, then trimmed of white space and line breaks at both ends.
    static QString redactSensitive(const QString& text);
    // The text masked, as it stands otherwise.
    static QString mask(const QString& text);

    // A text for an outgoing packet: control characters (but line feed and tab) and bidirectional formatting
    // characters removed (withoutControls), masked, then cut to at most `maxUnits` code units at a grapheme boundary,
    // "..." marking a cut (the mark is within the limit).
    static QString packetText(const QString& text, qsizetype maxUnits);
    // The same for a one-line field: line breaks and tabs become spaces, so a field cannot start a section of its own.
    static QString packetLine(const QString& text, qsizetype maxUnits);

    // Control characters other than line feed and tab (escape sequences whole), and bidirectional formatting
    // characters, removed; CR LF becomes LF and a CR alone starts a line.
    static QString withoutControls(const QString& text);
    // At most `maxUnits` code units, cut at a grapheme boundary, "..." marking a cut (within the limit).
    static QString cut(const QString& text, qsizetype maxUnits);
};
