#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// What the voice card needs of the speech services: readiness, what they are doing, the dictation switch and its
// languages. The composition root adapts the speech services to it. GUI thread only; `changed` follows every change
// of what it gives.
class VoiceSource : public QObject
{
    Q_OBJECT

public:
    struct Language
    {
        QString id; // "system" follows the desktop's language
        QString displayName;
        bool isSystemDefault = false;
        bool isInstalled = false;

        bool operator==(const Language&) const = default;
    };

    using QObject::QObject;

    virtual bool supportsOnDeviceWork() const = 0;
    // Why on-device speech cannot run, when it cannot.
    virtual QString statusText() const = 0;
    // Downloading, loading or transcribing.
    virtual bool working() const = 0;
    // The message of the last failure, while that is the speech services' state.
    virtual std::optional<QString> failure() const = 0;
    virtual QList<Language> languages() const = 0;
    // Asks for the languages again; they arrive later, with `changed`.
    virtual void refreshLanguages() = 0;
    virtual bool dictationEnabled() const = 0;
    virtual void setDictationEnabled(bool enabled) = 0;
    virtual QString selectedLanguageId() const = 0;
    virtual void setLanguage(const QString& id) = 0;

    // The picker's text of a language.
    static QString itemText(const Language& language);

signals:
    void changed();
};
