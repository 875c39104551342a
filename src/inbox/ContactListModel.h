#pragma once

#include "db/InboxRows.h"
#include "db/MessageRows.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

class InboxController;

// The rows of the inbox list, built from what the controller already loaded: the workspace notice, then the date
// sections (a header, then its contacts), or the contacts unsectioned while sorted by unread, or, while searching,
// "People" with the matching contacts and "Messages" with the message hits (either may be missing). Rows are keyed
// ("h:" + section, "c:" + contact id, "m:" + message id, "n:notice"); new rows are compared with the shown ones by
// key and the view is told the least that happened: rows removed, moved, inserted or changed in place, never a reset.
// A list that came back the same changes nothing. So the view keeps its selection and scroll position.
class ContactListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class ItemKind { notice, header, contact, hit };

    // Besides these, a contact row answers ContactRowDelegate's ContactRowRole and AccountTagRole, and a hit row its
    // MessageHitRole.
    enum Role {
        KindRole = Qt::UserRole + 1, // ItemKind as int
        KeyRole,
        ContactIdRole, // the contact of a contact row or a hit; empty otherwise
        SectionRole, // the title of the section the row belongs to; empty for the notice
        PinnedRole, // bool: the section's header stays at the top while the section scrolls
    };

    struct Item
    {
        ItemKind kind = ItemKind::contact;
        QString key;
        QString text; // the notice, or the header's title as shown (upper-cased)
        QString section;
        bool pinned = false;
        ContactRow contact;
        QString accountTag;
        MessageHit hit;

        bool operator==(const Item&) const = default;
    };

    static inline const QString peopleTitle = QStringLiteral("People");
    static inline const QString messagesTitle = QStringLiteral("Messages");

    // The rows the controller's state gives now.
    static QList<Item> itemsFor(const InboxController& controller);

    // Follows the controller's list, filters, sort, search and notice; the controller outlives the model. A change
    // of the accounts (the account tags follow them) reaches it through refresh().
    explicit ContactListModel(InboxController* controller, QObject* parent = nullptr);

    // Rebuilds the rows from the controller (what its signals trigger).
    void refresh();
    // Replaces the rows, reporting the least change that tells the view what happened.
    void setItems(const QList<Item>& items);
    // The keys of the rows the last update moved up past others (rows with news); rows between them only shifted.
    const QSet<QString>& movedKeys() const { return m_movedKeys; }

    const QList<Item>& items() const { return m_items; }
    const Item& item(int row) const { return m_items.at(row); }
    // The row of a contact, or -1.
    int rowOfContact(const QString& contactId) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // Around every update of the rows that changes something, so a view can keep the reader's place across it.
    void rowsAboutToBeUpdated();
    void rowsUpdated();

private:
    QPointer<InboxController> m_controller;
    QList<Item> m_items;
    QSet<QString> m_movedKeys;
};
