#pragma once

#include "inbox/thread/ThreadBuilder.h"

#include <QList>
#include <QString>

#include <memory>

class MediumDateFormat;

// ThreadBuilder::build for a thread that is rebuilt over and over as messages arrive. It keeps its last result and,
// when the new rows continue the last ones (the same messages, possibly with older ones dropped at the front as the
// newest-N window slides, then new ones at the end), it only mends the ends and formats the new days; any other
// change builds from scratch. Changes to a kept message that do not move it in its run (a reaction, a status, a
// transcript, a downloaded file) are taken over in place. The result is always what build() would give. GUI thread;
// one object per open thread.
class IncrementalThreadBuilder final
{
public:
    enum class Pass {
        None, // nothing built yet
        Full, // built from scratch
        Incremental, // the previous result was extended
    };

    IncrementalThreadBuilder();
    ~IncrementalThreadBuilder();
    IncrementalThreadBuilder(const IncrementalThreadBuilder&) = delete;
    IncrementalThreadBuilder& operator=(const IncrementalThreadBuilder&) = delete;

    const QList<ThreadItem>& update(const QList<UnifiedMsgRow>& rows);
    const QList<ThreadItem>& items() const { return m_items; }
    // How the last update built its result.
    Pass lastPass() const { return m_lastPass; }
    // Forgets the last result; the next update builds from scratch.
    void reset();

private:
    void rebuild(const QList<UnifiedMsgRow>& rows);
    const UnifiedMsgRow& keptRow(qsizetype index) const;
    bool extend(const QList<UnifiedMsgRow>& rows);
    // A fresh formatter when the locale or time zone changed since the last one; true when it did.
    bool refreshFormatter();
    QString dayLabel(qint64 ts);

    std::unique_ptr<MediumDateFormat> m_format;
    QString m_localeName;
    QByteArray m_timeZoneId;
    // The local day last formatted for an appended row: [start, end) in ms and its label.
    qint64 m_dayStart = 0;
    qint64 m_dayEnd = 0;
    QString m_dayLabel;
    QList<ThreadItem> m_items;
    // Per kept row, in order: its day label and its item's index. The indexes count from the first item of the last
    // full build, so dropping items at the front only moves m_itemBase.
    QList<QString> m_labels;
    QList<qsizetype> m_itemIndex;
    qsizetype m_itemBase = 0;
    Pass m_lastPass = Pass::None;
};
