#include "dev/DevRedaction.h"

#include <QRegularExpression>

namespace DevRedactionPatterns {
const QRegularExpression::PatternOptions options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

struct Rule
{
    QRegularExpression pattern;
    QString replacement;
};

// A key word counts as a whole segment of an identifier (segments split at "_" or "-"), so OPENAI_API_KEY and
// DB_PASSWORD are found while "tokens" or "passwords" are not. KEY alone counts only after another segment.
const QString secretName = QStringLiteral(
    "((?:[\\w-]*[_-])?(?:api[_-]?key|secret|token|password|passwd|pwd)(?:[_-][\\w-]*)?|[\\w-]*[_-]key(?:[_-][\\w-]*)?)");

const QList<Rule>& rules()
{
    static const QList<Rule> list {
        // A private key block goes first and whole, also when the text ends before its END line.
        { QRegularExpression(QStringLiteral("-----BEGIN [A-Z ]*PRIVATE KEY-----(?:.*?-----END [A-Z ]*PRIVATE "
                                            "KEY-----|.*$)"),
                             options | QRegularExpression::DotMatchesEverythingOption),
          QStringLiteral("[redacted-private-key]") },
        { QRegularExpression(QStringLiteral("(?<![\\w-])") + secretName
                                 + QStringLiteral("(?![\\w-])\\s*[:=]\\s*[\"']?[^\"'\\s]{6,}"),
                             options),
          QStringLiteral("\\1=[redacted]") },
        { QRegularExpression(QStringLiteral("(authorization:\\s*bearer\\s+)[A-Za-z0-9._~+/=-]+"), options),
          QStringLiteral("\\1[redacted]") },
        { QRegularExpression(QStringLiteral("\\bsk-[A-Za-z0-9_-]{16,}\\b"), options),
          QStringLiteral("[redacted-api-key]") },
        { QRegularExpression(QStringLiteral("\\b(?:gh[pousr]_[A-Za-z0-9]{20,}|github_pat_[A-Za-z0-9_]{20,}|"
                                            "xox[abeprs]-[A-Za-z0-9-]{10,}|AKIA[0-9A-Z]{16})\\b"),
                             options),
          QStringLiteral("[redacted-token]") },
        { QRegularExpression(QStringLiteral("\\beyJ[A-Za-z0-9_-]{5,}\\.[A-Za-z0-9_-]{5,}\\.[A-Za-z0-9_-]+"), options),
          QStringLiteral("[redacted-jwt]") },
    };
    return list;
}
} // namespace DevRedactionPatterns

QString DevRedaction::redactSensitive(const QString& text)
{
    QString redacted = text;
    for (const DevRedactionPatterns::Rule& rule : DevRedactionPatterns::rules())
        redacted.replace(rule.pattern, rule.replacement);
    return redacted.trimmed();
}
