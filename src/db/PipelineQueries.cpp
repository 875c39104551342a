#include "db/PipelineQueries.h"

#include "db/CRMQueries.h"
#include "db/LocalDB.h"

#include <QMap>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

namespace {
const QString unstaged = QStringLiteral("Unstaged");

const QStringList& canonicalStages()
{
    static const QStringList stages { QStringLiteral("Prospecting"),
                                      QStringLiteral("Qualification"),
                                      QStringLiteral("Proposal"),
                                      QStringLiteral("Negotiation"),
                                      QStringLiteral("Closed Won"),
                                      QStringLiteral("Closed Lost"),
                                      unstaged };
    return stages;
}

constexpr qint64 maxAmount = std::numeric_limits<qint64>::max();

// A value typed by a person ("$12,500", "1.2M", "15k") in whole units: "m" anywhere means millions, else "k"
// thousands; every character but digits and points is dropped, and what cannot be read counts 0. Amounts beyond
// the 64-bit range are held at its largest value.
qint64 parseDealAmount(const QString& value)
{
    const QString text = value.trimmed().toLower();
    if (text.isEmpty())
        return 0;
    const double multiplier = text.contains(QLatin1Char('m')) ? 1'000'000.0
        : text.contains(QLatin1Char('k'))                     ? 1'000.0
                                                              : 1.0;
    static const QRegularExpression notNumber(QStringLiteral("[^0-9.]"));
    const QByteArray digits = QString(text).remove(notNumber).toLatin1();
    double number = 0;
    const char* end = digits.constData() + digits.size();
    const auto [stop, error] = std::from_chars(digits.constData(), end, number);
    if (digits.isEmpty() || stop != end || (error != std::errc() && error != std::errc::result_out_of_range))
        return 0;
    if (error == std::errc::result_out_of_range)
        return maxAmount;
    const double amount = std::trunc(multiplier * number);
    // 2^63 is the first double past the range.
    if (!std::isfinite(amount) || amount >= 9223372036854775808.0)
        return maxAmount;
    return static_cast<qint64>(amount);
}
} // namespace

QList<CRMPipelineStageSummary> PipelineQueries::fetchCRMPipelineStageSummaries()
{
    // Keys compare exactly; QMap keeps the other stages in plain string order.
    QMap<QString, CRMPipelineStageSummary> byStage;
    for (const DealItem& deal : CRMQueries(m_db).fetchCRMDeals()) {
        QString stage = deal.stage.trimmed();
        if (stage.isEmpty())
            stage = unstaged;
        CRMPipelineStageSummary& summary = byStage[stage];
        summary.stage = stage;
        ++summary.dealCount;
        const qint64 amount = parseDealAmount(deal.value);
        summary.totalValue = amount > maxAmount - summary.totalValue ? maxAmount : summary.totalValue + amount;
    }

    QList<CRMPipelineStageSummary> summaries;
    for (const QString& stage : canonicalStages()) {
        if (const auto found = byStage.constFind(stage); found != byStage.constEnd())
            summaries.append(*found);
    }
    for (auto it = byStage.constBegin(); it != byStage.constEnd(); ++it) {
        if (!canonicalStages().contains(it.key()))
            summaries.append(*it);
    }
    return summaries;
}
