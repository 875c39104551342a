#pragma once

#include "menubar/DictationSwitch.h"

#include <QPointer>

class DictationAnywhere;

// The dictation row over the application's system-wide dictation.
class DictationAnywhereSwitch final : public DictationSwitch
{
    Q_OBJECT

public:
    explicit DictationAnywhereSwitch(DictationAnywhere* dictation, QObject* parent = nullptr);

    bool isEnabled() const override;
    QString selectedLanguageShortName() const override;
    void setEnabled(bool enabled) override;

private:
    QPointer<DictationAnywhere> m_dictation;
};
