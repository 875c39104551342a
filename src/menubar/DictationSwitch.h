#pragma once

#include <QObject>
#include <QString>

// What the tray's dictation row shows and switches of system-wide dictation. The dictation controller's adapter
// implements it; GUI thread only, `changed` follows every change of what it gives.
class DictationSwitch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isEnabled() const = 0;
    virtual QString selectedLanguageShortName() const = 0;
    // Persists and applies the choice; the row follows the published value, not its own.
    virtual void setEnabled(bool enabled) = 0;

signals:
    void changed();
};
