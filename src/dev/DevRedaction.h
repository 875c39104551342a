#pragma once

#include <QString>

// Masks secrets in terminal text before it leaves a shell: into a work record, an assistant packet or a preview.
class DevRedaction final
{
public:
    DevRedaction() = delete;

    // Assignments of secrets ("api_key=...", "DB_PASSWORD: ...", any identifier with a segment KEY, TOKEN, SECRET,
    // PASSWORD, PASSWD or PWD) keep their name followed by "=[redacted]"; a Bearer credential after "Authorization:"
    // becomes "[redacted]"; vendor keys and tokens of well-known shapes, JWTs and private key blocks are replaced by
    // a mark. The result is trimmed of white space and line breaks at both ends.
    static QString redactSensitive(const QString& text);
};
