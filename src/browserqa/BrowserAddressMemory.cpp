#include "browserqa/BrowserAddressMemory.h"

#include "base/Redaction.h"
#include "browserqa/BrowserTabActions.h"

void BrowserAddressMemory::remember(const QString& url)
{
    const QString masked = Redaction::mask(url);
    if (masked != url)
        m_typed.insert(masked, url);
}

QString BrowserAddressMemory::recall(const QString& storedURL) const
{
    const auto typed = m_typed.constFind(storedURL);
    return typed != m_typed.cend() ? *typed : BrowserTabActions::withoutMaskedParts(storedURL);
}
