#pragma once

#include "AI/AssistantCall.h"
#include "base/Result.h"
#include "platform/Translator.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The one entry point to the system's on-device translation. A request is checked, registered and run through the
// platform's three steps (pair status, preparation, translation) with progress texts; requests run one at a time
// in order, so each ends exactly once with a result or an error. Where the platform has no translation every request
// fails at once and callers fall back to the assistant. GUI thread only.
class TranslationService final : public QObject
{
    Q_OBJECT

public:
    struct Output
    {
        QString text;
        QString targetLanguage; // as the caller named it
        QString modelName;
        QStringList warnings;
    };
    using StatusFn = std::function<void(const QString& status)>;
    using Done = std::function<void(Result<Output>)>;

    explicit TranslationService(QObject* parent = nullptr);
    ~TranslationService() override;

    // The application hands in the platform's translator once; without one every request is unavailable.
    void setTranslator(Translator* translator) { m_translator = translator; }

    // `onStatus` and `done` run on the GUI thread, never after the call is cancelled or `context` is gone.
    AssistantCall translate(const QString& text, const QString& targetLanguage, QObject* context, StatusFn onStatus,
                            Done done);
    bool hasActiveRequest() const { return !m_queue.isEmpty(); }

    // The two-letter code of an accepted language name (trimmed, any case), or nothing.
    static std::optional<QString> language(const QString& name);
    static QString modelName();
    static QString unsupportedText(const QString& targetLanguage);
    static QString statusMessage(Translator::PairStatus status, const QString& targetLanguage);

private:
    struct Request
    {
        quint64 id = 0;
        QString text;
        QString targetLanguage;
        QString target;
        AssistantCall call;
        QPointer<QObject> context; // the caller gone, its callbacks no longer run
        StatusFn onStatus;
        Done done;
    };

    void runFront();
    void updateStatus(quint64 id, const QString& status);
    void finish(quint64 id, Result<Output> outcome);
    Request* find(quint64 id);

    Translator* m_translator = nullptr;
    QList<Request> m_queue; // the front one runs
    quint64 m_nextId = 1;
};
