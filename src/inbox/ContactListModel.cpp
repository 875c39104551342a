#include "inbox/ContactListModel.h"

#include "inbox/ContactRowDelegate.h"
#include "inbox/InboxController.h"

namespace {
const QString noticeKey = QStringLiteral("n:notice");

void addHeader(QList<ContactListModel::Item>& items, const QString& title, bool pinned)
{
    ContactListModel::Item& item = items.emplaceBack();
    item.kind = ContactListModel::ItemKind::header;
    item.key = QStringLiteral("h:") + title;
    item.text = title.toUpper();
    item.section = title;
    item.pinned = pinned;
}

void addContact(QList<ContactListModel::Item>& items, const InboxController& controller, const ContactRow& contact,
                const QString& section, bool pinned)
{
    ContactListModel::Item& item = items.emplaceBack();
    item.kind = ContactListModel::ItemKind::contact;
    item.key = QStringLiteral("c:") + contact.id;
    item.section = section;
    item.pinned = pinned;
    item.contact = contact;
    item.accountTag = controller.accountTag(contact).value_or(QString());
}
} // namespace

QList<ContactListModel::Item> ContactListModel::itemsFor(const InboxController& controller)
{
    QList<Item> items;
    const QList<ContactRow> visible = controller.visible();
    const bool searching = controller.isSearching();
    // Message hits show while searching, whether or not a contact matches too.
    if (visible.isEmpty() && !(searching && !controller.messageHits().isEmpty()))
        return items;
    // The rows, a header per section (at most one a day, or two while searching) and the notice.
    items.reserve(visible.size() + (searching ? controller.messageHits().size() + 2 : visible.size()) + 1);

    if (const std::optional<QString>& notice = controller.workspaceNotice()) {
        Item& item = items.emplaceBack();
        item.kind = ItemKind::notice;
        item.key = noticeKey;
        item.text = *notice;
    }

    if (searching) {
        if (!visible.isEmpty())
            addHeader(items, peopleTitle, false);
        for (const ContactRow& contact : visible)
            addContact(items, controller, contact, peopleTitle, false);
        const QList<MessageHit>& hits = controller.messageHits();
        if (!hits.isEmpty()) {
            addHeader(items, messagesTitle, false);
            for (const MessageHit& hit : hits) {
                Item& item = items.emplaceBack();
                item.kind = ItemKind::hit;
                item.key = QStringLiteral("m:") + hit.id;
                item.section = messagesTitle;
                item.hit = hit;
            }
        }
        return items;
    }

    if (!controller.showsDateGroups()) {
        for (const ContactRow& contact : visible)
            addContact(items, controller, contact, QString(), false);
        return items;
    }
    for (const InboxController::DateGroup& group : controller.visibleDateGroups()) {
        addHeader(items, group.label, true);
        for (const ContactRow& contact : group.rows)
            addContact(items, controller, contact, group.label, true);
    }
    return items;
}

ContactListModel::ContactListModel(InboxController* controller, QObject* parent)
    : QAbstractListModel(parent)
    , m_controller(controller)
{
    for (auto signal :
         { &InboxController::contactsChanged, &InboxController::messageHitsChanged,
           &InboxController::channelFilterChanged, &InboxController::accountFilterChanged,
           &InboxController::sortChanged, &InboxController::searchChanged, &InboxController::workspaceNoticeChanged })
        connect(controller, signal, this, &ContactListModel::refresh);
    refresh();
}

void ContactListModel::refresh()
{
    if (m_controller)
        setItems(itemsFor(*m_controller));
}

void ContactListModel::setItems(const QList<Item>& items)
{
    if (items == m_items)
        return;
    emit rowsAboutToBeUpdated();
    m_movedKeys.clear();

    QSet<QString> keep;
    keep.reserve(items.size());
    for (const Item& item : items)
        keep.insert(item.key);
    // Rows are told apart by their keys; should two ever share one, the rows are replaced whole.
    if (keep.size() != items.size()) {
        beginResetModel();
        m_items = items;
        endResetModel();
        emit rowsUpdated();
        return;
    }

    // Rows that are gone, in runs from the bottom up.
    for (int last = int(m_items.size()) - 1; last >= 0;) {
        if (keep.contains(m_items.at(last).key)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !keep.contains(m_items.at(first - 1).key))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_items.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }

    // Top down, each place gets its row: already there, moved up from further down, or inserted with the new rows
    // that follow it. Places above the current one are final, so the changed ones are reported at the end.
    QSet<QString> shown;
    shown.reserve(m_items.size());
    for (const Item& item : std::as_const(m_items))
        shown.insert(item.key);
    QList<int> changed;
    for (int row = 0; row < int(items.size()); ++row) {
        const Item& wanted = items.at(row);
        if (!shown.contains(wanted.key)) {
            int end = row + 1;
            while (end < int(items.size()) && !shown.contains(items.at(end).key))
                ++end;
            beginInsertRows(QModelIndex(), row, end - 1);
            for (int i = row; i < end; ++i)
                m_items.insert(i, items.at(i));
            endInsertRows();
            row = end - 1;
            continue;
        }
        if (m_items.at(row).key != wanted.key) {
            int from = row + 1;
            while (m_items.at(from).key != wanted.key)
                ++from;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), row);
            m_items.move(from, row);
            endMoveRows();
            m_movedKeys.insert(wanted.key);
        }
        if (!(m_items.at(row) == wanted)) {
            m_items[row] = wanted;
            changed << row;
        }
    }

    for (qsizetype i = 0; i < changed.size();) {
        qsizetype end = i + 1;
        while (end < changed.size() && changed.at(end) == changed.at(end - 1) + 1)
            ++end;
        emit dataChanged(index(changed.at(i)), index(changed.at(end - 1)));
        i = end;
    }
    emit rowsUpdated();
}

int ContactListModel::rowOfContact(const QString& contactId) const
{
    const QString key = QStringLiteral("c:") + contactId;
    for (int row = 0; row < int(m_items.size()); ++row) {
        if (m_items.at(row).key == key)
            return row;
    }
    return -1;
}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item& item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (item.kind) {
        case ItemKind::notice:
        case ItemKind::header:
            return item.text;
        case ItemKind::contact:
            return item.contact.name;
        case ItemKind::hit:
            return item.hit.contactName;
        }
        return {};
    case KindRole:
        return int(item.kind);
    case KeyRole:
        return item.key;
    case ContactIdRole:
        if (item.kind == ItemKind::contact)
            return item.contact.id;
        if (item.kind == ItemKind::hit)
            return item.hit.contactId;
        return QString();
    case SectionRole:
        return item.section;
    case PinnedRole:
        return item.pinned;
    case ContactRowDelegate::ContactRowRole:
        return item.kind == ItemKind::contact ? QVariant::fromValue(item.contact) : QVariant();
    case ContactRowDelegate::AccountTagRole:
        return item.kind == ItemKind::contact ? QVariant(item.accountTag) : QVariant();
    case ContactRowDelegate::MessageHitRole:
        return item.kind == ItemKind::hit ? QVariant::fromValue(item.hit) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags ContactListModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    switch (m_items.at(index.row()).kind) {
    case ItemKind::contact:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    case ItemKind::hit:
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    case ItemKind::notice:
    case ItemKind::header:
        break;
    }
    return Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> ContactListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(KeyRole, "key");
    names.insert(ContactIdRole, "contactId");
    names.insert(SectionRole, "section");
    names.insert(PinnedRole, "pinned");
    names.insert(ContactRowDelegate::ContactRowRole, "contactRow");
    names.insert(ContactRowDelegate::AccountTagRole, "accountTag");
    names.insert(ContactRowDelegate::MessageHitRole, "messageHit");
    return names;
}
