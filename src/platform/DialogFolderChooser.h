#pragma once

#include "platform/FolderChooser.h"

#include <QPointer>

class QWidget;

// The toolkit's own folder dialog (not the desktop's, so it behaves alike everywhere), modal over `parent`: folders
// only, one of them.
class DialogFolderChooser final : public FolderChooser
{
public:
    explicit DialogFolderChooser(QWidget* parent = nullptr);

    std::optional<QString> chooseFolder(const QString& startFolder) override;

private:
    QPointer<QWidget> m_parent;
};
