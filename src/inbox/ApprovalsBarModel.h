#pragma once

#include "db/DraftRows.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>

class DraftDispatcher;

// The rows of the pending-approvals bar: the drafts the draft dispatcher publishes as needing attention (failed first,
// then pending, sending and placed), in its order, with the texts each row shows. Approving and discarding are the
// inbox's (InboxController::requestConfirm, discardDraft). GUI thread only.
class ApprovalsBarModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    // The colour a status icon is drawn in; the view maps it to the theme.
    enum class Tone { danger, muted, primary };
    Q_ENUM(Tone)

    enum Role {
        DraftIdRole = Qt::UserRole + 1,
        TitleRole, // the title line (also Qt::DisplayRole)
        BodyRole, // the draft's text
        FailureReasonRole, // only for a failed draft; empty otherwise
        IconRole, // symbol name
        ToneRole, // Tone as int
        PrimaryButtonRole, // "Approve & Send", "Retry Send", or empty when the row shows a status label instead
        StatusLabelRole, // the status label shown in place of the buttons; empty when the row has buttons
        CanDiscardRole, // bool: "Discard" is offered
        IsFailedRole, // bool
    };

    // Follows the dispatcher's published drafts; the dispatcher outlives the model.
    explicit ApprovalsBarModel(DraftDispatcher& dispatcher, QObject* parent = nullptr);

    // The short channel label in the title lines ("WA"); the GUI passes PlatformStyle::label. Default: the code.
    void setChannelLabel(std::function<QString(const QString& channel)> label);

    const QList<PendingDraft>& drafts() const { return m_drafts; }
    // The draft of a row (a copy is what the confirmation keeps).
    const PendingDraft& draft(int row) const { return m_drafts.at(row); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // ---- Texts of one draft (statuses compared case-insensitively)
    // ---------------------------------------------------

    // The title when it is not empty, else the external id.
    static QString recipientName(const PendingDraft& draft);
    static QString draftStatusIcon(const PendingDraft& draft);
    static Tone draftStatusTone(const PendingDraft& draft);
    static QString draftStatusTitle(const PendingDraft& draft, const std::function<QString(const QString&)>& label);
    // The engine's error trimmed, or a fixed text when it gave none.
    static QString draftFailureReason(const PendingDraft& draft);
    // Whether the row offers approve (or retry) and discard: pending and failed drafts only.
    static bool hasDecisionButtons(const PendingDraft& draft);
    static QString primaryButtonTitle(const PendingDraft& draft);
    // The confirmation dialog's texts.
    static QString confirmTitle() { return QStringLiteral("Send this message?"); }
    // "Send to " or "Retry send to " + the stored title (no fallback to the external id).
    static QString confirmButtonTitle(const PendingDraft& draft);

signals:
    // The bar is shown only while this is non-empty.
    void emptyChanged(bool empty);

private:
    void refresh();
    QString label(const QString& channel) const;

    DraftDispatcher& m_dispatcher;
    std::function<QString(const QString&)> m_channelLabel;
    QList<PendingDraft> m_drafts;
};
