#include "AI/LocalAIMessageCitation.h"

#include "db/MessageRows.h"

#include <algorithm>

QList<LocalAIMessageCitation> LocalAIMessageCitation::latest(const QList<UnifiedMsgRow>& messages, int limit,
                                                             QString (*excerpt)(const QString& body))
{
    QList<const UnifiedMsgRow*> withText;
    for (const UnifiedMsgRow& row : messages) {
        if (!row.body.trimmed().isEmpty())
            withText << &row;
    }
    const qsizetype first = std::max<qsizetype>(0, withText.size() - limit);
    QList<LocalAIMessageCitation> citations;
    for (qsizetype i = first; i < withText.size(); ++i) {
        const UnifiedMsgRow& row = *withText[i];
        citations << LocalAIMessageCitation { row.id,       QStringLiteral("M%1").arg(i - first + 1),
                                              row.platform, row.direction,
                                              row.ts,       excerpt(row.body) };
    }
    return citations;
}
