#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Which contacts the inbox lists.
enum class InboxFilter {
    needsMe, // unread messages in unarchived conversations
    today, // an unarchived conversation active since local midnight
    all, // any unarchived conversation
    archived, // any archived conversation
};

// One contact of the inbox list, folding its conversations on every channel and account.
struct ContactRow
{
    QString id;
    QString name;
    QStringList platforms; // channels of all live conversations
    QString snippet; // the newest live message
    qint64 lastTs = 0;
    int unread = 0;
    QString account; // the smallest account id of the conversations counted
    bool isGroup = false;
    QString avatarPath;
    bool isMuted = false;

    bool operator==(const ContactRow&) const = default;
};

// Where a reply to a contact on one channel goes.
struct ReplyTarget
{
    QString account;
    QString chatId;

    bool operator==(const ReplyTarget&) const = default;
};
