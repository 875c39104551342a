#pragma once

#include <QPointer>
#include <QWidget>

class MenuBarPanelState;
class ProposalController;
class QLineEdit;
class QTimer;
class QVBoxLayout;

// The contact picker of a CRM proposal: a search field and the matching contacts, each with Select. Shown inside the
// panel while the panel state holds a proposal to link.
class ContactLinkSheet final : public QWidget
{
    Q_OBJECT

public:
    ContactLinkSheet(ProposalController* controller, MenuBarPanelState& state, QWidget* parent = nullptr);

public slots:
    void refresh();
    // On the next turn, once per burst: Select may still be inside its click when the sheet's state changes.
    void scheduleRefresh();

private:
    QPointer<ProposalController> m_controller;
    MenuBarPanelState& m_state;
    QLineEdit* m_search;
    QVBoxLayout* m_header;
    QVBoxLayout* m_list;
    QTimer* m_coalesce;
};
