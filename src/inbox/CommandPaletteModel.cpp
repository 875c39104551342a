#include "inbox/CommandPaletteModel.h"

#include "db/WAName.h"

#include <algorithm>

QString CommandPaletteModel::Item::identity() const
{
    return kind == ItemKind::contact ? QStringLiteral("c:") + contact.id
                                     : QStringLiteral("a:") + paletteActionRawValue(action);
}

QList<CommandPaletteModel::Item> CommandPaletteModel::itemsFor(const QList<ContactRow>& contacts, bool hasSelection,
                                                               const QString& query)
{
    // Lower-casing is the only folding: an accent in the query must match an accent in the name.
    const QString q = normalized(query);

    QList<Item> actions;
    for (const PaletteAction action : allPaletteActions()) {
        if (!hasSelection && paletteActionNeedsSelection(action))
            continue;
        if (!q.isEmpty() && !paletteActionTitle(action).toLower().contains(q))
            continue;
        actions.append(Item { ItemKind::action, {}, action });
    }

    const int limit = q.isEmpty() ? contactLimitWithoutQuery : contactLimitWithQuery;
    QList<Item> people;
    for (const ContactRow& contact : contacts) {
        if (people.size() == limit)
            break;
        if (q.isEmpty() || contact.name.toLower().contains(q))
            people.append(Item { ItemKind::contact, contact, PaletteAction::toggleCRM });
    }

    return q.isEmpty() ? actions + people : people + actions;
}

QString CommandPaletteModel::normalized(const QString& query)
{
    return WAName::trimBlanks(query).toLower();
}

CommandPaletteModel::CommandPaletteModel(QObject* parent)
    : QAbstractListModel(parent)
{
    rebuild();
}

void CommandPaletteModel::setContacts(const QList<ContactRow>& contacts)
{
    if (contacts == m_contacts)
        return;
    m_contacts = contacts;
    rebuild();
}

void CommandPaletteModel::setFoundContacts(const QString& query, const QList<ContactRow>& contacts)
{
    const QString q = normalized(query);
    if (q == m_foundQuery && contacts == m_found)
        return;
    m_foundQuery = q;
    m_found = contacts;
    rebuild();
}

void CommandPaletteModel::setHasSelection(bool hasSelection)
{
    if (hasSelection == m_hasSelection)
        return;
    m_hasSelection = hasSelection;
    rebuild();
}

void CommandPaletteModel::reset()
{
    m_foundQuery.clear();
    m_found.clear();
    if (!m_query.isEmpty()) {
        m_query.clear();
        emit queryChanged();
    }
    rebuild();
    setIndex(0);
}

void CommandPaletteModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    rebuild();
    setIndex(0);
}

void CommandPaletteModel::rebuild()
{
    const QString q = normalized(m_query);
    const bool found = !q.isEmpty() && q == m_foundQuery;
    const QList<Item> items = itemsFor(found ? m_found : m_contacts, m_hasSelection, m_query);
    if (items == m_items)
        return;
    beginResetModel();
    m_items = items;
    endResetModel();
    // The highlight never points past the list; an empty list keeps it at 0, where Return finds nothing.
    if (m_index >= m_items.size())
        setIndex(std::max(0, int(m_items.size()) - 1));
}

void CommandPaletteModel::setIndex(int index)
{
    if (index == m_index)
        return;
    const int previous = m_index;
    m_index = index;
    for (const int row : { previous, m_index }) {
        if (row >= 0 && row < m_items.size())
            emit dataChanged(this->index(row), this->index(row), { HighlightedRole });
    }
    emit highlightedIndexChanged();
}

int CommandPaletteModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CommandPaletteModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Item& item = m_items.at(index.row());
    const bool isContact = item.kind == ItemKind::contact;
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return isContact ? item.contact.name : paletteActionTitle(item.action);
    case KindRole:
        return int(item.kind);
    case IdentityRole:
        return item.identity();
    case SymbolRole:
        return isContact ? QString() : paletteActionSymbol(item.action);
    case ContactIdRole:
        return isContact ? item.contact.id : QString();
    case AvatarPathRole:
        return isContact ? item.contact.avatarPath : QString();
    case ChannelRole:
        return isContact ? item.contact.platforms.value(0) : QString();
    case HighlightedRole:
        return index.row() == m_index;
    default:
        return {};
    }
}

QHash<int, QByteArray> CommandPaletteModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(IdentityRole, "identity");
    names.insert(TitleRole, "title");
    names.insert(SymbolRole, "symbol");
    names.insert(ContactIdRole, "contactId");
    names.insert(AvatarPathRole, "avatarPath");
    names.insert(ChannelRole, "channel");
    names.insert(HighlightedRole, "highlighted");
    return names;
}

void CommandPaletteModel::moveDown()
{
    if (m_items.isEmpty())
        return;
    setIndex(std::clamp(m_index + 1, 0, int(m_items.size()) - 1));
}

void CommandPaletteModel::moveUp()
{
    if (m_items.isEmpty())
        return;
    setIndex(std::clamp(m_index - 1, 0, int(m_items.size()) - 1));
}

void CommandPaletteModel::runHighlighted()
{
    if (m_index < 0 || m_index >= m_items.size())
        return;
    // A copy: the receiver may reset this model while handling the request.
    const Item item = m_items.at(m_index);
    if (item.kind == ItemKind::contact)
        emit openContactRequested(item.contact.id);
    else
        emit actionRequested(item.action);
}

void CommandPaletteModel::runRow(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    setIndex(row);
    runHighlighted();
}

void CommandPaletteModel::close()
{
    emit closeRequested();
}
