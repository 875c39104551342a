#include "engines/EngineManager.h"

#include <QDebug>

EngineManager::EngineManager(QObject* parent)
    : QObject(parent)
{
}

void EngineManager::stopAll()
{
    qInfo("EngineManager.stopAll: no engine processes running");
}

void EngineManager::setUnreadTotal(int total)
{
    if (total == m_unreadTotal)
        return;
    m_unreadTotal = total;
    emit unreadTotalChanged(total);
}
