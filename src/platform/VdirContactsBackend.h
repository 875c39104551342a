#pragma once

#include "platform/ContactsBackend.h"

#include <QString>

// The address books of a vdir folder: one subfolder per address book holding one vCard (.vcf) file per contact, as
// vdirsyncer and khard keep them. Cards directly in the folder count too. Hidden files are skipped.
//
// A folder that does not exist means the user keeps no address book: access granted, no cards. A folder that
// exists but cannot be listed counts as access denied.
class VdirContactsBackend final : public ContactsBackend
{
public:
    explicit VdirContactsBackend(QString folder);

    // $PAVONET_CONTACTS_DIR when set, otherwise "contacts" in the XDG data folder (~/.local/share/contacts).
    static QString defaultFolder();

    Fetch fetch() const override;

private:
    QString m_folder;
};
