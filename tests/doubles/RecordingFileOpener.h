#pragma once

#include "inbox/thread/FileOpener.h"

#include <QStringList>

// A FileOpener whose desktop only records the files handed to it; the checks in front of it are the real ones.
class RecordingFileOpener final : public FileOpener
{
public:
    const QStringList& launched() const { return m_launched; }
    void clear() { m_launched.clear(); }

protected:
    void launch(const QString& path) override { m_launched << path; }

private:
    QStringList m_launched;
};
