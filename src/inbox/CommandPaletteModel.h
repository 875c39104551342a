#pragma once

#include "db/InboxRows.h"
#include "inbox/PaletteAction.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The command palette's list: contacts to jump to and the inbox actions, narrowed by the typed query, with one
// highlighted row moved by the arrow keys. It changes nothing itself: running a row or closing asks the inbox through
// its signals. GUI thread only.
class CommandPaletteModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int highlightedIndex READ highlightedIndex NOTIFY highlightedIndexChanged)

public:
    static constexpr int contactLimitWithoutQuery = 8;
    static constexpr int contactLimitWithQuery = 30;

    enum Role {
        KindRole = Qt::UserRole + 1, // ItemKind as int
        IdentityRole, // "c:" + contact id, or "a:" + the action's raw value
        TitleRole, // the contact's name or the action's title (also Qt::DisplayRole)
        SymbolRole, // the action's symbol name; empty for a contact
        ContactIdRole, // empty for an action
        AvatarPathRole, // the contact's avatar file; empty for an action
        ChannelRole, // the contact's first channel, or empty
        HighlightedRole, // bool
    };

    enum class ItemKind { contact, action };

    struct Item
    {
        ItemKind kind = ItemKind::action;
        ContactRow contact; // for a contact
        PaletteAction action = PaletteAction::toggleCRM; // for an action

        // "c:" + contact id or "a:" + action raw value; rows are told apart by it.
        QString identity() const;
        bool operator==(const Item&) const = default;
    };

    // The entries for a query: actions (archive and mute only with a selection) whose lower-cased title contains the
    // query, and contacts whose lower-cased name does, at most 8 without a query and 30 with one; actions first
    // without a query, contacts first with one. The query is trimmed of blanks (not line breaks) and lower-cased.
    static QList<Item> itemsFor(const QList<ContactRow>& contacts, bool hasSelection, const QString& query);

    explicit CommandPaletteModel(QObject* parent = nullptr);

    // The candidate contacts, in the inbox's order.
    void setContacts(const QList<ContactRow>& contacts);
    // The contacts found for a query among all those the candidates stand for, when the candidates stop at their
    // limit, in the same order: the query lists these rather than those among the candidates. A query typed since
    // lists the candidates until its own are found.
    void setFoundContacts(const QString& query, const QList<ContactRow>& contacts);
    // The query as itemsFor() takes it: trimmed of blanks and lower-cased.
    static QString normalized(const QString& query);
    // Whether a conversation is selected (archive and mute need one).
    void setHasSelection(bool hasSelection);
    // A new opening: empty query, first row highlighted.
    void reset();

    QString query() const { return m_query; }
    // A change of query highlights the first row again.
    void setQuery(const QString& query);
    int highlightedIndex() const { return m_index; }
    const QList<Item>& items() const { return m_items; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    // Down and Up arrows: one row, no wrap-around; nothing on an empty list.
    void moveDown();
    void moveUp();
    // Return: runs the highlighted row; nothing when the list is empty.
    void runHighlighted();
    // A click on a row: highlights it, then runs it.
    void runRow(int row);
    // Escape or a click on the backdrop.
    void close();

signals:
    void queryChanged();
    void highlightedIndexChanged();
    void openContactRequested(const QString& contactId);
    void actionRequested(PaletteAction action);
    void closeRequested();

private:
    void rebuild();
    void setIndex(int index);

    QList<ContactRow> m_contacts;
    QString m_foundQuery;
    QList<ContactRow> m_found;
    bool m_hasSelection = false;
    QString m_query;
    int m_index = 0;
    QList<Item> m_items;
};
