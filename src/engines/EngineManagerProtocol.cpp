// The line protocol: event lines read from an engine's standard output, command lines written to its input.

#include "engines/EngineManager.h"

#include "engines/EngineCommands.h"
#include "engines/EngineProcess.h"

#include <QDebug>

void EngineManager::handleOutput(const QUuid& accountId, const QList<QByteArray>& lines)
{
    QList<EngineEvent> dataEvents;
    for (const QByteArray& line : lines) {
        const std::optional<QByteArrayView> json = EngineEvents::payload(line);
        if (!json)
            continue;
        const std::optional<EngineEvent> event = EngineEvents::decode(*json);
        if (!event)
            continue;
        if (EngineEvents::isDataEvent(*event)) {
            dataEvents << *event;
            continue;
        }
        bool opened = false;
        updateRuntime(accountId, [&](RuntimeState& state) { opened = EngineEvents::applyToRuntime(*event, state); });
        if (opened)
            m_restartAttempts.remove(accountId);
    }
    if (!dataEvents.isEmpty())
        emit eventsReceived(accountId, dataEvents);
}

bool EngineManager::writeCommand(const Account& account, const QJsonObject& command)
{
    EngineProcess* process = m_processes.value(account.id);
    if (!process) {
        qWarning("EngineManager.writeCommand: no running engine pipe for %s cmd=%s", qUtf8Printable(account.slug),
                 qUtf8Printable(EngineCommands::name(command)));
        return false;
    }
    const std::optional<QByteArray> line = EngineCommands::frame(command);
    if (!line) {
        qWarning("EngineManager.writeCommand: could not serialize cmd for %s cmd=%s", qUtf8Printable(account.slug),
                 qUtf8Printable(EngineCommands::name(command)));
        return false;
    }
    if (const QString error = process->write(*line); !error.isEmpty()) {
        qWarning("EngineManager.writeCommand: pipe write failed for %s: %s", qUtf8Printable(account.slug),
                 qUtf8Printable(error));
        return false;
    }
    return true;
}

bool EngineManager::sendText(const Account& account, const QString& chatId, const QString& text,
                             const std::optional<QString>& draftId)
{
    EngineProcess* process = m_processes.value(account.id);
    const std::optional<QByteArray> line = EngineCommands::frame(EngineCommands::send(chatId, text, draftId));
    if (!process || !line)
        return false;
    if (const QString error = process->write(*line); !error.isEmpty()) {
        qWarning("EngineManager.sendText: pipe write failed for %s: %s", qUtf8Printable(account.slug),
                 qUtf8Printable(error));
        return false;
    }
    return true;
}

bool EngineManager::sendAudio(const Account& account, const QString& chatId, const QString& path)
{
    return writeCommand(account, EngineCommands::sendAudio(chatId, path));
}

void EngineManager::markRead(const Account& account, const QString& chatId)
{
    if (!writeCommand(account, EngineCommands::markRead(chatId)))
        qWarning("EngineManager.markRead: command write failed for %s chatId=%s", qUtf8Printable(account.slug),
                 qUtf8Printable(chatId));
}

bool EngineManager::loadMoreHistory(const Account& account, const QString& chatId, int count)
{
    return writeCommand(account, EngineCommands::loadMore(chatId, count));
}
