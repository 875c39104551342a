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
    if (visible.isEmpty())
        return items;
    const bool searching = controller.isSearching();
    // The rows, a header per section (at most one a day, or two while searching) and the notice.
    items.reserve(visible.size() + (searching ? controller.messageHits().size() + 2 : visible.size()) + 1);

    if (const std::optional<QString>& notice = controller.workspaceNotice()) {
        Item& item = items.emplaceBack();
        item.kind = ItemKind::notice;
        item.key = noticeKey;
        item.text = *notice;
    }

    if (searching) {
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
    const bool sameKeys = items.size() == m_items.size()
        && std::equal(items.cbegin(), items.cend(), m_items.cbegin(),
                      [](const Item& a, const Item& b) { return a.key == b.key; });
    if (!sameKeys) {
        beginResetModel();
        m_items = items;
        endResetModel();
        return;
    }
    // The same rows in the same order: report each run of changed rows.
    const QList<Item> old = std::exchange(m_items, items);
    int first = -1;
    for (int row = 0; row <= int(m_items.size()); ++row) {
        const bool changed = row < int(m_items.size()) && !(m_items.at(row) == old.at(row));
        if (changed && first < 0)
            first = row;
        if (!changed && first >= 0) {
            emit dataChanged(index(first), index(row - 1));
            first = -1;
        }
    }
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
