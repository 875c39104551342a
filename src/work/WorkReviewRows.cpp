#include "work/WorkReviewRows.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "work/WorkBadge.h"
#include "work/WorkColors.h"
#include "work/WorkRowIconButton.h"
#include "work/WorkSurfaceRules.h"
#include "work/WorkText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

constexpr int labelColumn = 74;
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

WorkReviewRow::WorkReviewRow(int line1Lines, int line2Lines, int spacing, QWidget* parent)
    : WorkBox(WorkPaint { .bottomRule = QorvTheme::border(), .bottomRuleOpacity = 0.6 }, parent)
    , m_label(new WorkText({}, AppFont::mono(10.5), QorvTheme::muted(), 0, this))
    , m_line1(new WorkText({}, AppFont::ui(12.2, QFont::DemiBold), QorvTheme::foreground(), line1Lines, this))
    , m_line2(new WorkText({}, AppFont::ui(11), QorvTheme::muted(), line2Lines, this))
    , m_trailing(new QHBoxLayout)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    m_label->setFixedWidth(labelColumn);
    row->addWidget(m_label, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(spacing);
    texts->addWidget(m_line1);
    texts->addWidget(m_line2);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_trailing->setSpacing(5);
    row->addLayout(m_trailing);
    row->setAlignment(m_trailing, Qt::AlignTop);
}

QString WorkReviewRow::label() const
{
    return m_label->text();
}

QString WorkReviewRow::line1() const
{
    return m_line1->text();
}

QString WorkReviewRow::line2() const
{
    return m_line2->text();
}

QString WorkReviewRow::badgeText() const
{
    return m_badge ? m_badge->text() : QString();
}

QColor WorkReviewRow::badgeColor() const
{
    return m_badge ? m_badge->color() : QColor();
}

QList<WorkRowIconButton*> WorkReviewRow::buttons() const
{
    return m_buttons;
}

void WorkReviewRow::setTexts(const QString& label, const QString& line1, const QString& line2)
{
    m_label->setText(label);
    m_line1->setText(line1);
    m_line2->setText(line2);
}

void WorkReviewRow::setLine2Lines(int lines)
{
    m_line2->setMaxLines(lines);
}

void WorkReviewRow::clearTrailing()
{
    for (QWidget* widget : std::as_const(m_buttons)) {
        // A button may be inside its own click: it goes once that has returned.
        widget->hide();
        widget->deleteLater();
    }
    m_buttons.clear();
    delete m_badge;
    m_badge = nullptr;
}

void WorkReviewRow::showBadge(const QString& text, const QColor& color)
{
    if (!m_badge) {
        clearTrailing();
        m_badge = new WorkBadge(text, color, this);
        m_trailing->addWidget(m_badge);
    }
    m_badge->setText(text);
    m_badge->setColor(color);
}

QList<WorkRowIconButton*> WorkReviewRow::showButtons(const QList<std::tuple<QString, QColor, QString>>& buttons)
{
    clearTrailing();
    for (const auto& [symbol, color, help] : buttons) {
        auto* button = new WorkRowIconButton(symbol, color, help, this);
        m_trailing->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons.append(button);
    }
    return m_buttons;
}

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
    connect(shown.at(0), &QAbstractButton::clicked, this, [this] { emit statusRequested(m_memory, u"approved"_s); });
    connect(shown.at(1), &QAbstractButton::clicked, this, [this] { emit statusRequested(m_memory, u"rejected"_s); });
}
