#pragma once

#include "base/WorkerRead.h"
#include "db/ProposalRows.h"

#include <QList>
#include <QObject>
#include <QPointer>

class CallRecorder;
class MenuBarPanelState;

// The CRM update proposals of recorded calls as the tray panel's rows show them (Approvals, Calls and Now tabs), and
// the contact link sheet: apply, reject, link to a contact picked from a search. Actions run on the GUI thread
// through the recorder's connection; the contact search runs on a worker with its own connection.
class ProposalController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int contactLimit = 30;

    ProposalController(CallRecorder* calls, MenuBarPanelState& state, QObject* parent = nullptr);

    // Failures show in the row after the reload: the database keeps the reason in the proposal's error. A press
    // the database could not take at all (another program holding the write lock) is told in errorText().
    void apply(const QString& id);
    void reject(const QString& id);
    // Why the last apply, reject or link changed nothing; empty once one succeeds or it is dismissed.
    const QString& errorText() const { return m_errorText; }
    void dismissError();
    // Opens the contact link sheet for the proposal, with an empty search.
    void startLinking(const CRMUpdateProposalRow& proposal);
    void closeLinking();
    // Links the open proposal (and its call's other pending proposals) to the contact; the sheet closes only when
    // the link was written.
    bool selectContact(const QString& contactId);

    // The sheet's contacts for the current search, as the last finished search read them.
    const QList<ContactLinkRow>& contacts() const { return m_contacts; }
    // "No matching contacts." while the search field holds anything, spaces included.
    QString contactsEmptyText() const;

    static bool showsLink(const CRMUpdateProposalRow& proposal);
    static bool canApply(const CRMUpdateProposalRow& proposal);
    // The stored error, else the missing-contact warning of a note; empty when none.
    static QString warning(const CRMUpdateProposalRow& proposal);
    static QString preview(const CRMUpdateProposalRow& proposal);
    static QString symbol(const CRMUpdateProposalRow& proposal);
    // Whole percent, cut toward zero as stored: 0.987 is 98; 0.29 is 29 despite its binary form. Not a finite
    // number shows 0.
    static int confidencePercent(double confidence);

signals:
    void contactsChanged();
    void errorTextChanged();

private:
    void searchContacts();
    void setErrorText(const QString& text);

    QPointer<CallRecorder> m_calls;
    MenuBarPanelState& m_state;
    QList<ContactLinkRow> m_contacts;
    QString m_errorText;
    WorkerRead m_search { this };
};
