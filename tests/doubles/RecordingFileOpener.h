#pragma once

#include "base/AppPaths.h"
#include "inbox/thread/FileOpener.h"

#include <QStringList>

// A FileOpener whose desktop only records the files handed to it; the checks in front of it are the real ones.
class RecordingFileOpener final : public FileOpener
{
public:
    // A QTemporaryDir template inside the data folder, where received files live and the opener opens them.
    static QString receivedFolderTemplate() { return AppPaths::dataFolder() + QStringLiteral("/received-XXXXXX"); }

    const QStringList& launched() const { return m_launched; }
    void clear() { m_launched.clear(); }

protected:
    void launch(const QString& path) override { m_launched << path; }

private:
    QStringList m_launched;
};
