#pragma once

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

class AvatarCache;
class PlatformBadge;
class QAbstractItemView;
struct ContactRow;
struct MessageHit;

// Paints the rows of the inbox list from the row records its model hands over, so painting never reads the
// database: a contact row (avatar with channel mark, name, marks, time, preview, unread badge or, under the
// pointer, the mark-read and archive buttons) or a message search hit. Indexes that carry neither record are left
// to QStyledItemDelegate.
//
// Roles the model supplies:
// - ContactRowRole: QVariant::fromValue(ContactRow), for a contact row;
// - AccountTagRole: QString, the account tag shown after the name (empty for none);
// - MessageHitRole: QVariant::fromValue(MessageHit), for a search hit.
// A row is drawn selected when the view's selection model selects it, and hovered while the pointer is over it.
class ContactRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Role {
        ContactRowRole = Qt::UserRole + 200,
        AccountTagRole,
        MessageHitRole,
    };

    static constexpr int contactRowHeight = 48;

    // Turns on the view's hover tracking and repaints it when an avatar picture has been decoded. `cache` null: the
    // shared cache.
    explicit ContactRowDelegate(QAbstractItemView* view, AvatarCache* cache = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Where the hover buttons of a contact row sit inside the row's rectangle.
    QRect markReadButtonRect(const QRect& rowRect) const;
    QRect archiveButtonRect(const QRect& rowRect) const;

signals:
    // A press on a hover button; it does not select the row. Mark read is only offered while the contact has
    // unread messages.
    void markReadRequested(const QString& contactId);
    void archiveRequested(const QString& contactId);

private:
    struct Fonts
    {
        QFont name;
        QFont nameUnread;
        QFont preview;
        QFont time;
        QFont timeUnread;
        QFont accountTag;
        QFont badge;
        QFont hitName;
        QFont hitTime;
        QFont hitLine;
    };

    void paintContact(QPainter& painter, const QStyleOptionViewItem& option, const ContactRow& contact,
                      const QString& accountTag) const;
    void paintHit(QPainter& painter, const QStyleOptionViewItem& option, const MessageHit& hit) const;
    void paintBadge(QPainter& painter, const QPointF& topLeft, const QString& channel, qreal size) const;
    // Handles a mouse event on a hover button: true when it was one, whether or not it triggered the button.
    bool handleButtonPress(QEvent* event, const QRect& rowRect, const QModelIndex& index);
    // The vertical middle of a contact row's second line.
    qreal secondLineCenter(const QRect& rowRect) const;

    QPointer<QAbstractItemView> m_view;
    QPointer<AvatarCache> m_cache;
    Fonts m_fonts;
    mutable QHash<QString, PlatformBadge*> m_badges;
};
