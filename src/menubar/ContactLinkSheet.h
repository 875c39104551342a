#pragma once

#include "db/ProposalRows.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class MenuBarPanelState;
class QLabel;
class ProposalController;
class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;
template<class Record> class RecordRows;

// The contact picker of a CRM proposal: a search field and the matching contacts, each with Select. Shown inside the
// panel while the panel state holds a proposal to link.
class ContactLinkSheet final : public QWidget
{
    Q_OBJECT

public:
    ContactLinkSheet(ProposalController* controller, MenuBarPanelState& state, QWidget* parent = nullptr);
    ~ContactLinkSheet() override;

public slots:
    void refresh();
    // On the next turn, once per burst: Select may still be inside its click when the sheet's state changes.
    void scheduleRefresh();

private:
    QWidget* contactRow(const ContactLinkRow& contact);

    QPointer<ProposalController> m_controller;
    MenuBarPanelState& m_state;
    QLineEdit* m_search;
    QVBoxLayout* m_header;
    QScrollArea* m_scroll;
    QLabel* m_empty;
    // A search keystroke keeps the rows of the contacts that still match.
    std::unique_ptr<RecordRows<ContactLinkRow>> m_rows;
    QTimer* m_coalesce;
};
