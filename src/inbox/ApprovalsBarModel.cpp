#include "inbox/ApprovalsBarModel.h"

#include "engines/DraftDispatcher.h"

namespace {
using namespace Qt::StringLiterals;

const QString separator = u" \u00B7 "_s;

bool hasStatus(const PendingDraft& draft, const QString& status)
{
    return draft.status.toLower() == status;
}

// A draft the web workspace prepared, or one it has acknowledged, waits for approval on this computer.
bool fromWeb(const PendingDraft& draft)
{
    return draft.source.toLower() == u"web"_s || !draft.webAckStatus.isEmpty();
}
} // namespace

ApprovalsBarModel::ApprovalsBarModel(DraftDispatcher& dispatcher, QObject* parent)
    : QAbstractListModel(parent)
    , m_dispatcher(dispatcher)
    , m_drafts(dispatcher.pendingDrafts())
{
    connect(&m_dispatcher, &DraftDispatcher::pendingDraftsChanged, this, &ApprovalsBarModel::refresh);
}

void ApprovalsBarModel::setChannelLabel(std::function<QString(const QString&)> label)
{
    m_channelLabel = std::move(label);
    if (!m_drafts.isEmpty())
        emit dataChanged(index(0), index(int(m_drafts.size()) - 1), { Qt::DisplayRole, TitleRole });
}

QString ApprovalsBarModel::label(const QString& channel) const
{
    return m_channelLabel ? m_channelLabel(channel) : channel;
}

void ApprovalsBarModel::refresh()
{
    const QList<PendingDraft>& drafts = m_dispatcher.pendingDrafts();
    if (drafts == m_drafts)
        return;
    const bool wasEmpty = m_drafts.isEmpty();
    // The dispatcher republishes the whole list; its rows keep no state of their own worth moving.
    beginResetModel();
    m_drafts = drafts;
    endResetModel();
    if (wasEmpty != m_drafts.isEmpty())
        emit emptyChanged(m_drafts.isEmpty());
}

int ApprovalsBarModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_drafts.size());
}

QVariant ApprovalsBarModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PendingDraft& draft = m_drafts.at(index.row());
    const bool decisions = hasDecisionButtons(draft);
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return draftStatusTitle(draft, [this](const QString& channel) { return label(channel); });
    case DraftIdRole:
        return draft.id;
    case BodyRole:
        return draft.body;
    case FailureReasonRole:
        return hasStatus(draft, u"failed"_s) ? draftFailureReason(draft) : QString();
    case IconRole:
        return draftStatusIcon(draft);
    case ToneRole:
        return int(draftStatusTone(draft));
    case PrimaryButtonRole:
        return primaryButtonTitle(draft);
    case StatusLabelRole:
        return decisions ? QString() : draft.statusLabel();
    case CanDiscardRole:
        return decisions;
    case IsFailedRole:
        return hasStatus(draft, u"failed"_s);
    default:
        return {};
    }
}

QHash<int, QByteArray> ApprovalsBarModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(DraftIdRole, "draftId");
    names.insert(TitleRole, "title");
    names.insert(BodyRole, "body");
    names.insert(FailureReasonRole, "failureReason");
    names.insert(IconRole, "icon");
    names.insert(ToneRole, "tone");
    names.insert(PrimaryButtonRole, "primaryButton");
    names.insert(StatusLabelRole, "statusLabel");
    names.insert(CanDiscardRole, "canDiscard");
    names.insert(IsFailedRole, "isFailed");
    return names;
}

QString ApprovalsBarModel::recipientName(const PendingDraft& draft)
{
    return draft.title.isEmpty() ? draft.externalId : draft.title;
}

QString ApprovalsBarModel::draftStatusIcon(const PendingDraft& draft)
{
    if (hasStatus(draft, u"failed"_s))
        return u"exclamationmark.triangle.fill"_s;
    if (hasStatus(draft, u"sending"_s))
        return u"paperplane.fill"_s;
    if (hasStatus(draft, u"placed"_s))
        return u"paperplane.circle.fill"_s;
    return u"sparkles"_s;
}

ApprovalsBarModel::Tone ApprovalsBarModel::draftStatusTone(const PendingDraft& draft)
{
    if (hasStatus(draft, u"failed"_s))
        return Tone::danger;
    if (hasStatus(draft, u"sending"_s) || hasStatus(draft, u"placed"_s))
        return Tone::muted;
    return Tone::primary;
}

QString ApprovalsBarModel::draftStatusTitle(const PendingDraft& draft,
                                            const std::function<QString(const QString&)>& label)
{
    const QString name = recipientName(draft);
    const QString channel = label ? label(draft.channel) : draft.channel;
    if (hasStatus(draft, u"failed"_s))
        return u"Local send failed to "_s + name + separator + channel;
    if (hasStatus(draft, u"sending"_s))
        return u"Sending from this computer to "_s + name + separator + channel;
    if (hasStatus(draft, u"placed"_s))
        return u"Placed in "_s + channel + u" for "_s + name;
    if (fromWeb(draft))
        return u"Web draft waiting for local approval"_s + separator + name + separator + channel;
    return u"AI wants to send to "_s + name + separator + channel;
}

QString ApprovalsBarModel::draftFailureReason(const PendingDraft& draft)
{
    const QString reason = draft.error.trimmed();
    if (reason.isEmpty())
        return u"Send failed \u2014 engine did not report a reason. Retry or check the account connection."_s;
    return reason;
}

bool ApprovalsBarModel::hasDecisionButtons(const PendingDraft& draft)
{
    return hasStatus(draft, u"pending"_s) || hasStatus(draft, u"failed"_s);
}

QString ApprovalsBarModel::primaryButtonTitle(const PendingDraft& draft)
{
    if (hasStatus(draft, u"pending"_s))
        return u"Approve & Send"_s;
    if (hasStatus(draft, u"failed"_s))
        return u"Retry Send"_s;
    return QString();
}

QString ApprovalsBarModel::confirmButtonTitle(const PendingDraft& draft)
{
    return (hasStatus(draft, u"failed"_s) ? u"Retry send"_s : u"Send"_s) + u" to "_s + draft.title;
}
