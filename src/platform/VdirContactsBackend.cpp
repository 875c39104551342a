#include "platform/VdirContactsBackend.h"

#include "platform/VCardReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// A card with a large photo is a few MiB at most; anything bigger is not an address book entry.
constexpr qint64 maxFileSize = 32 * 1024 * 1024;

// Name filters ignore case, so ".VCF" files are found too.
QFileInfoList cardFiles(const QDir& folder)
{
    return folder.entryInfoList({ QStringLiteral("*.vcf") }, QDir::Files | QDir::Readable, QDir::Name);
}

void readFile(const QFileInfo& info, QList<ContactCard>& cards)
{
    if (info.size() > maxFileSize)
        return;
    QFile file(info.filePath());
    if (file.open(QIODevice::ReadOnly))
        cards << VCardReader::parse(file.readAll());
}
} // namespace

VdirContactsBackend::VdirContactsBackend(QString folder)
    : m_folder(std::move(folder))
{
}

QString VdirContactsBackend::defaultFolder()
{
    const QString configured = qEnvironmentVariable("PAVONET_CONTACTS_DIR");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/contacts");
}

ContactsBackend::Fetch VdirContactsBackend::fetch() const
{
    Fetch result;
    const QFileInfo root(m_folder);
    if (!root.exists()) {
        result.accessGranted = true;
        return result;
    }
    if (!root.isDir() || !root.isReadable() || !root.isExecutable())
        return result;
    result.accessGranted = true;

    const QDir folder(m_folder);
    for (const QFileInfo& file : cardFiles(folder))
        readFile(file, result.cards);
    for (const QFileInfo& book : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        for (const QFileInfo& file : cardFiles(QDir(book.filePath())))
            readFile(file, result.cards);
    }
    return result;
}
