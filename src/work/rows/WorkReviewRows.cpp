#include "work/rows/WorkReviewRows.h"

#include "ui/RowButtons.h"
#include "work/kit/WorkColors.h"
#include "work/kit/WorkRowIconButton.h"
#include "work/surfaces/WorkSurfaceRules.h"

namespace {
using namespace Qt::StringLiterals;

const QString separator = u" \u00B7 "_s;

QColor consoleColor(unsigned rgb)
{
    return QColor::fromRgb(rgb);
}

QColor statusColorOf(const QString& status, const QColor& accent)
{
    return consoleColor(WorkColors::statusColor(status, accent.rgb() & 0xFFFFFF));
}
} // namespace

WorkAskRow::WorkAskRow(const OpsAskRow& ask, const QColor& accent, QWidget* parent)
    : WorkReviewRow(2, 2, 3, parent)
    , m_accent(accent)
{
    setSeed(ask);
}

void WorkAskRow::setSeed(const OpsAskRow& ask)
{
    m_ask = ask;
    const bool open = WorkSurfaceRules::isOpenAsk(ask);
    setLine2Lines(open ? 2 : 3);
    setTexts(ask.urgency, ask.question, WorkSurfaceRules::askStatusLine(ask));
    if (open)
        showBadge(u"open"_s, consoleColor(WorkColors::amber));
    else
        showBadge(u"answered"_s, m_accent);
}

WorkDecisionReviewRow::WorkDecisionReviewRow(const WorkDecisionSeed& decision, const QColor& accent, QWidget* parent)
    : WorkReviewRow(1, 2, 2, parent)
    , m_accent(accent)
{
    setSeed(decision);
}

void WorkDecisionReviewRow::setSeed(const WorkDecisionSeed& decision)
{
    const bool hadButtons = m_proposed && !buttons().isEmpty();
    m_decision = decision;
    m_proposed = WorkSurfaceRules::isProposed(decision.status);
    setTexts(decision.risk, decision.title, decision.status + separator + decision.proposal);
    if (!m_proposed) {
        showBadge(decision.status, statusColorOf(decision.status, m_accent));
        return;
    }
    if (hadButtons)
        return;
    const QList<WorkRowIconButton*> shown
        = showButtons({ { u"checkmark"_s, consoleColor(WorkColors::green), u"Approve locally"_s },
                        { u"xmark"_s, consoleColor(WorkColors::red), u"Reject locally"_s } });
    RowButtons::setOutcome(shown.at(0), u"approved"_s);
    RowButtons::setOutcome(shown.at(1), u"rejected"_s);
    connect(shown.at(0), &QAbstractButton::clicked, this, [this] { emit statusRequested(m_decision, u"approved"_s); });
    connect(shown.at(1), &QAbstractButton::clicked, this, [this] { emit statusRequested(m_decision, u"rejected"_s); });
}

WorkItemReviewRow::WorkItemReviewRow(const WorkItemSeed& item, const QColor&, QWidget* parent)
    : WorkReviewRow(1, 1, 2, parent)
{
    setSeed(item);
}

void WorkItemReviewRow::setSeed(const WorkItemSeed& item)
{
    const bool wasDone = m_done;
    m_item = item;
    m_done = WorkSurfaceRules::isDone(item.status);
    setTexts(item.priority, item.title, item.status);
    if (m_shown && wasDone == m_done)
        return;
    m_shown = true;
    if (m_done) {
        showBadge(u"done"_s, consoleColor(WorkColors::green));
        return;
    }
    const QList<WorkRowIconButton*> shown
        = showButtons({ { u"checkmark.circle"_s, consoleColor(WorkColors::green), u"Mark done locally"_s } });
    RowButtons::setOutcome(shown.at(0), u"done"_s);
    connect(shown.at(0), &QAbstractButton::clicked, this, [this] { emit doneRequested(m_item); });
}

WorkMemoryReviewRow::WorkMemoryReviewRow(const WorkMemorySeed& memory, const QColor& accent, QWidget* parent)
    : WorkReviewRow(2, 1, 2, parent)
    , m_accent(accent)
{
    setSeed(memory);
}

void WorkMemoryReviewRow::setSeed(const WorkMemorySeed& memory)
{
    const bool hadButtons = m_proposed && !buttons().isEmpty();
    m_memory = memory;
    m_proposed = WorkSurfaceRules::isProposed(memory.status);
    setTexts(memory.kind, memory.body, memory.status + separator + memory.source);
    if (!m_proposed) {
        showBadge(memory.status, statusColorOf(memory.status, m_accent));
        return;
    }
    if (hadButtons)
        return;
    const QList<WorkRowIconButton*> shown
        = showButtons({ { u"checkmark"_s, consoleColor(WorkColors::green), u"Approve memory locally"_s },
                        { u"xmark"_s, consoleColor(WorkColors::red), u"Reject memory locally"_s } });
    RowButtons::setOutcome(shown.at(0), u"approved"_s);
    RowButtons::setOutcome(shown.at(1), u"rejected"_s);
    connect(shown.at(0), &QAbstractButton::clicked, this, [this] { emit statusRequested(m_memory, u"approved"_s); });
    connect(shown.at(1), &QAbstractButton::clicked, this, [this] { emit statusRequested(m_memory, u"rejected"_s); });
}
