#pragma once

#include <QObject>

// Uploads local conversations to the web workspace.
class SyncClient final : public QObject
{
    Q_OBJECT

public:
    explicit SyncClient(QObject* parent = nullptr);
};
