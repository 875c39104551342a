#include "platform/DialogFolderChooser.h"

#include <QFileDialog>

DialogFolderChooser::DialogFolderChooser(QWidget* parent)
    : m_parent(parent)
{
}

std::optional<QString> DialogFolderChooser::chooseFolder(const QString& startFolder)
{
    const QString chosen = QFileDialog::getExistingDirectory(
        m_parent, QString(), startFolder, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}
