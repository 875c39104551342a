#include "menubar/ProposalRow.h"

#include "db/ProposalRows.h"
#include "menubar/MenuRows.h"
#include "menubar/ProposalController.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/RowButtons.h"
#include "ui/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

QPushButton* smallButton(const QString& title, const QString& name)
{
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    button->setFont(AppFont::ui(11.5));
    return button;
}
} // namespace

ProposalRow::ProposalRow(const CRMUpdateProposalRow& proposal, ProposalController* controller, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"proposalRow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->setSpacing(6);

    auto* first = new QHBoxLayout;
    auto* icon = new SymbolLabel(ProposalController::symbol(proposal), QorvTheme::primary(), 15);
    icon->setObjectName(u"proposalSymbol"_s);
    icon->setFixedWidth(18);
    first->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = column(2);
    texts->layout()->addWidget(colorText(proposal.title, 12.5, QFont::DemiBold, QorvTheme::foreground(), 1));
    texts->layout()->addWidget(
        colorText(ProposalController::preview(proposal), 11.5, QFont::Normal, QorvTheme::muted(), 3));
    const QString warning = ProposalController::warning(proposal);
    if (!warning.isEmpty()) {
        QLabel* line
            = colorText(warning, 11.5, QFont::Normal, QorvTheme::systemOrange(), proposal.error.isEmpty() ? 1 : 2);
        line->setObjectName(u"proposalWarning"_s);
        texts->layout()->addWidget(line);
    }
    first->addWidget(texts, 1);
    layout->addLayout(first);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const QString id = proposal.id;
    if (ProposalController::showsLink(proposal)) {
        QPushButton* link = smallButton(u"Link"_s, u"linkButton"_s);
        connect(link, &QPushButton::clicked, controller,
                [controller, proposal] { controller->startLinking(proposal); });
        buttons->addWidget(link);
    }
    QPushButton* apply = smallButton(u"Apply"_s, u"applyButton"_s);
    apply->setEnabled(ProposalController::canApply(proposal));
    RowButtons::setOutcome(apply, u"applied"_s);
    connect(apply, &QPushButton::clicked, controller, [controller, id] { controller->apply(id); });
    buttons->addWidget(apply);
    QPushButton* reject = smallButton(u"Reject"_s, u"rejectButton"_s);
    RowButtons::setOutcome(reject, u"rejected"_s);
    connect(reject, &QPushButton::clicked, controller, [controller, id] { controller->reject(id); });
    buttons->addWidget(reject);
    buttons->addStretch(1);
    QLabel* confidence = colorText(QString::number(ProposalController::confidencePercent(proposal.confidence)) + u"%"_s,
                                   10.5, QFont::Normal, QorvTheme::muted());
    confidence->setObjectName(u"confidence"_s);
    buttons->addWidget(confidence);
    layout->addLayout(buttons);
}

void ProposalRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this));
    fill.setAlphaF(0.55);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, fill);
}
