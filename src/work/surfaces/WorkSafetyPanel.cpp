#include "work/surfaces/WorkSafetyPanel.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkColors.h"
#include "work/kit/WorkText.h"
#include "work/rows/WorkActivityRow.h"

#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

WorkBox* card(QWidget* parent)
{
    return new WorkBox(WorkPaint { .fill = QorvTheme::panelSecondary(), .stroke = QorvTheme::border(), .radius = 8 },
                       parent);
}

QWidget* ruleRow(const QString& title, const QString& detail, QWidget* parent)
{
    auto* row = new WorkBox(WorkPaint { .bottomRule = QorvTheme::border(), .bottomRuleOpacity = 0.6 }, parent);
    auto* texts = new QVBoxLayout(row);
    texts->setContentsMargins(10, 10, 10, 10);
    texts->setSpacing(2);
    texts->addWidget(new WorkText(title, AppFont::ui(10.5, QFont::Medium), QorvTheme::muted(), 1, row));
    texts->addWidget(new WorkText(detail, AppFont::ui(11.8, QFont::DemiBold), QorvTheme::foreground(), 3, row));
    return row;
}
} // namespace

const QList<std::pair<QString, QString>>& WorkSafetyPanel::rules()
{
    static const QList<std::pair<QString, QString>> all = {
        { u"External send"_s, u"Draft or approval-gated only"_s },
        { u"Credentials"_s, u"Never exposed or moved"_s },
        { u"Billing"_s, u"No API keys, no paid overflow"_s },
        { u"Risk"_s, u"Deploy, money, server mutation, and destructive commands require explicit approval"_s },
    };
    return all;
}

WorkSafetyPanel::WorkSafetyPanel(const QColor& accent, QWidget* parent)
    : QWidget(parent)
    , m_accent(accent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    column->addWidget(new WorkText(u"SAFETY"_s, AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1, this));
    WorkBox* rulesCard = card(this);
    auto* rulesColumn = new QVBoxLayout(rulesCard);
    rulesColumn->setContentsMargins(1, 1, 1, 1);
    rulesColumn->setSpacing(0);
    for (const auto& [title, detail] : rules())
        rulesColumn->addWidget(ruleRow(title, detail, rulesCard));
    column->addWidget(rulesCard);
    m_decisionsCard = card(this);
    m_decisionRows = new QVBoxLayout(m_decisionsCard);
    m_decisionRows->setContentsMargins(1, 1, 1, 1);
    m_decisionRows->setSpacing(0);
    m_decisionsCard->hide();
    column->addWidget(m_decisionsCard);
    column->addStretch(1);
}

void WorkSafetyPanel::setDecisions(const QList<WorkDecisionSeed>& decisions)
{
    const QList<WorkDecisionSeed> shown = decisions.mid(0, shownDecisions);
    while (m_rows.size() > shown.size())
        delete m_rows.takeLast();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const WorkDecisionSeed& decision = shown.at(i);
        // The row keeps the status colour for whoever draws it; the row itself draws no accent.
        const QColor accent = QColor::fromRgb(WorkColors::statusColor(decision.risk, m_accent.rgb() & 0xFFFFFF));
        if (i < m_rows.size()) {
            m_rows.at(i)->setTexts(decision.risk, decision.title, decision.status);
        } else {
            auto* row = new WorkActivityRow(decision.risk, decision.title, decision.status, accent, m_decisionsCard);
            m_decisionRows->addWidget(row);
            m_rows.append(row);
        }
    }
    m_decisionsCard->setVisible(!shown.isEmpty());
}

QStringList WorkSafetyPanel::decisionRows() const
{
    QStringList rows;
    for (const WorkActivityRow* row : m_rows)
        rows.append(row->label() + u'|' + row->title() + u'|' + row->subtitle());
    return rows;
}
