#pragma once

#include "db/WorkRows.h"

#include <QList>
#include <QString>

#include <optional>

class LocalDB;

// What the assistant is given to answer a question about one work context: fixed instructions, and a plain-text
// packet of the context's fields, its newest messages, its top items and its newest evidence, ending with the
// question. Pure apart from read(), which runs on whatever thread owns the connection it is given.
class WorkChatPacket final
{
public:
    WorkChatPacket() = delete;

    static constexpr int rowLimit = 12;
    // The packet's bounds in code units, each cut marked with "...": a field of the context, one row's line, the
    // question, and the whole packet (which the parts never reach).
    static constexpr qsizetype fieldUnits = 500;
    static constexpr qsizetype rowUnits = 1000;
    static constexpr qsizetype questionUnits = 16000;
    static constexpr qsizetype packetUnits = 64000;

    struct Rows
    {
        QList<WorkMessageRecord> messages; // the newest, oldest first
        QList<WorkItemRecord> items;
        QList<WorkEvidenceRecord> evidence;
    };

    // The instructions every question is asked with.
    static QString instructions();
    // The context's rows of the packet, at most rowLimit of each.
    static Rows read(LocalDB& db, const QString& module, const QString& contextId);
    // The packet: the context's fields, the three row sections ("- none" when empty), then the question; every text
    // in it cleaned of control and bidirectional formatting characters, masked and bounded.
    static QString prompt(const QString& question, const WorkContextRow& context, const Rows& rows);
};
