#include "menubar/DictationAnywhereSwitch.h"

#include "speech/DictationAnywhere.h"

DictationAnywhereSwitch::DictationAnywhereSwitch(DictationAnywhere* dictation, QObject* parent)
    : DictationSwitch(parent)
    , m_dictation(dictation)
{
    if (dictation) {
        connect(dictation, &DictationAnywhere::enabledChanged, this, &DictationSwitch::changed);
        connect(dictation, &DictationAnywhere::selectedLocaleChanged, this, &DictationSwitch::changed);
    }
}

bool DictationAnywhereSwitch::isEnabled() const
{
    return m_dictation && m_dictation->isEnabled();
}

QString DictationAnywhereSwitch::selectedLanguageShortName() const
{
    return m_dictation ? m_dictation->selectedLanguageShortName() : QString();
}

void DictationAnywhereSwitch::setEnabled(bool enabled)
{
    if (m_dictation)
        m_dictation->setEnabled(enabled);
}
