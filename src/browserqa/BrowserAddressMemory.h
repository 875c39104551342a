#pragma once

#include <QHash>
#include <QString>

// The addresses the Browser tab opened during this run, kept in memory only and found by the masked form that their
// session rows store: a workspace made again reads only that form from its row, and must neither show nor send a
// mask placeholder. One for the application, so that every workspace shares it.
//
// Contract: GUI thread.
class BrowserAddressMemory final
{
public:
    // Keeps a normalised address that a session row is written from, when masking changes it.
    void remember(const QString& url);
    // The address for a row's stored one: what this run typed when the row was written from it, else the stored
    // address without its masked parts.
    QString recall(const QString& storedURL) const;

private:
    QHash<QString, QString> m_typed; // masked form -> as typed
};
