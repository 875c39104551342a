#pragma once

#include <QWidget>

class ProposalController;
struct CRMUpdateProposalRow;

// One pending CRM update proposal: what it is, its preview, why it cannot apply yet, Link, Apply, Reject and the
// confidence. Built from the row it is given; the list it sits in draws it again when the proposal changes.
class ProposalRow final : public QWidget
{
    Q_OBJECT

public:
    ProposalRow(const CRMUpdateProposalRow& proposal, ProposalController* controller, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
