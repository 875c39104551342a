#include "inbox/thread/IncrementalThreadBuilder.h"

#include "base/MediumDateFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace {
bool continuesRun(const UnifiedMsgRow& earlier, const UnifiedMsgRow& later)
{
    return ThreadBuilder::sameText(earlier.direction, later.direction)
        && ThreadBuilder::sameText(earlier.sender, later.sender) && later.ts - earlier.ts < ThreadBuilder::runGapMs;
}
} // namespace

IncrementalThreadBuilder::IncrementalThreadBuilder() = default;
IncrementalThreadBuilder::~IncrementalThreadBuilder() = default;

const UnifiedMsgRow& IncrementalThreadBuilder::keptRow(qsizetype index) const
{
    return m_items.at(m_itemIndex.at(index) - m_itemBase).msg().row;
}

const QList<ThreadItem>& IncrementalThreadBuilder::update(const QList<UnifiedMsgRow>& rows)
{
    const bool contextChanged = refreshFormatter();
    if (contextChanged || m_itemIndex.isEmpty() || rows.isEmpty() || !extend(rows))
        rebuild(rows);
    return m_items;
}

void IncrementalThreadBuilder::reset()
{
    m_items.clear();
    m_labels.clear();
    m_itemIndex.clear();
    m_itemBase = 0;
    m_lastPass = Pass::None;
}

void IncrementalThreadBuilder::rebuild(const QList<UnifiedMsgRow>& rows)
{
    m_items = ThreadBuilder::build(rows);
    m_labels.clear();
    m_itemIndex.clear();
    m_itemBase = 0;
    m_labels.reserve(rows.size());
    m_itemIndex.reserve(rows.size());
    QString label;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const ThreadItem& item = m_items.at(i);
        if (item.isDate()) {
            label = item.dateLabel();
            continue;
        }
        m_labels.append(label);
        m_itemIndex.append(i);
    }
    m_lastPass = Pass::Full;
}

bool IncrementalThreadBuilder::extend(const QList<UnifiedMsgRow>& rows)
{
    // Where the new rows start among the kept ones: at the front, or a few rows in when older ones left the window.
    const qsizetype kept = m_itemIndex.size();
    qsizetype first = 0;
    while (first < kept && keptRow(first).id != rows.first().id)
        ++first;
    if (first == kept)
        return false;
    const qsizetype overlap = kept - first;
    if (rows.size() < overlap)
        return false;
    // Kept rows must be the same messages in the same places of their runs; other changes are taken over below.
    QList<qsizetype> changed;
    for (qsizetype j = 0; j < overlap; ++j) {
        const UnifiedMsgRow& old = keptRow(first + j);
        const UnifiedMsgRow& row = rows.at(j);
        if (row == old)
            continue;
        if (row.id != old.id || row.ts != old.ts || row.direction != old.direction || row.sender != old.sender)
            return false;
        changed << j;
    }

    if (first > 0) {
        // The new first row always opens with a separator and starts a run.
        const qsizetype firstItem = m_itemIndex.at(first) - m_itemBase;
        m_items.remove(0, firstItem);
        m_items.prepend(ThreadItem::date(m_labels.at(first)));
        m_itemBase += firstItem - 1;
        ThreadMsg opening = m_items.at(1).msg();
        opening.grouped = false;
        m_items[1] = ThreadItem::message(std::move(opening));
        m_labels.remove(0, first);
        m_itemIndex.remove(0, first);
    }

    for (const qsizetype j : std::as_const(changed)) {
        const qsizetype index = m_itemIndex.at(j) - m_itemBase;
        ThreadMsg updated = m_items.at(index).msg();
        updated.row = rows.at(j);
        m_items[index] = ThreadItem::message(std::move(updated));
    }

    QString previousLabel = m_labels.last();
    for (qsizetype j = overlap; j < rows.size(); ++j) {
        const UnifiedMsgRow& row = rows.at(j);
        const UnifiedMsgRow& previous = rows.at(j - 1);
        const QString label = dayLabel(row.ts);
        const bool sameDay = ThreadBuilder::sameText(label, previousLabel);
        if (!sameDay)
            m_items.append(ThreadItem::date(label));
        previousLabel = label;

        const bool continues = continuesRun(previous, row);
        const qsizetype before = m_itemIndex.last() - m_itemBase;
        if (m_items.at(before).msg().showTime == continues) {
            ThreadMsg ended = m_items.at(before).msg();
            ended.showTime = !continues;
            m_items[before] = ThreadItem::message(std::move(ended));
        }
        m_itemIndex.append(m_itemBase + m_items.size());
        m_items.append(ThreadItem::message({ row, sameDay && continues, true }));
        m_labels.append(label);
    }
    m_lastPass = Pass::Incremental;
    return true;
}

bool IncrementalThreadBuilder::refreshFormatter()
{
    const QString localeName = QLocale().name();
    const QByteArray timeZoneId = QTimeZone::systemTimeZoneId();
    if (m_format && localeName == m_localeName && timeZoneId == m_timeZoneId)
        return false;
    m_format = std::make_unique<MediumDateFormat>();
    m_localeName = localeName;
    m_timeZoneId = timeZoneId;
    m_dayStart = 0;
    m_dayEnd = 0;
    return true;
}

QString IncrementalThreadBuilder::dayLabel(qint64 ts)
{
    if (ts < m_dayStart || ts >= m_dayEnd) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(ts).date();
        m_dayLabel = m_format->format(day);
        m_dayStart = day.startOfDay().toMSecsSinceEpoch();
        m_dayEnd = std::max(m_dayStart, day.addDays(1).startOfDay().toMSecsSinceEpoch());
    }
    return m_dayLabel;
}
