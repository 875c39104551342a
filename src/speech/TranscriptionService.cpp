#include "speech/TranscriptionService.h"

#include "base/WorkerRead.h"
#include "platform/SpeechRecognizer.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

const QString fallbackLocale = QStringLiteral("en_US");

} // namespace

TranscriptionService::TranscriptionService(std::shared_ptr<SpeechRecognizer> recognizer, QObject* parent)
    : QObject(parent)
    , m_recognizer(std::move(recognizer))
{
}

TranscriptionService::~TranscriptionService()
{
    cancelAll();
}

void TranscriptionService::cancelAll()
{
    for (const SpeechCancellation& cancellation : std::as_const(m_running))
        cancellation.cancel();
}

std::optional<QString> TranscriptionService::resolvedLocale(const std::optional<QLocale>& locale) const
{
    const QStringList installed = m_recognizer->installedLocales();
    if (locale) {
        if (installed.contains(locale->name()))
            return locale->name();
        return std::nullopt;
    }
    if (installed.contains(QLocale().name()))
        return QLocale().name();
    // The desktop's language has no model: US English stands in, as long as its model is there.
    if (installed.contains(fallbackLocale))
        return fallbackLocale;
    return std::nullopt;
}

void TranscriptionService::transcribe(const QString& audioPath, const SpeechModelSpec& model,
                                      const std::optional<QLocale>& locale, QObject* context, Done done,
                                      Progress progress, SpeechCancellation cancellation)
{
    QPointer<QObject> receiver(context);
    auto finish = [receiver, done](const SpeechOutcome& outcome) {
        if (receiver && done)
            done(outcome);
    };
    auto failLater = [this, finish](const SpeechTranscriberError& error) {
        QMetaObject::invokeMethod(
            this, [finish, error] { finish(error); }, Qt::QueuedConnection);
    };

    if (!QFileInfo(audioPath).isFile())
        return failLater(SpeechTranscriberError::unavailable(SpeechTranscriberError::missingFileText));
    const std::optional<QString> language = resolvedLocale(locale);
    if (!language) {
        return failLater(SpeechTranscriberError::unavailable(m_recognizer->installedLocales().isEmpty()
                                                                 ? SpeechTranscriberError::unavailableHereText
                                                                 : SpeechTranscriberError::languageUnavailableText));
    }

    auto flag = cancellation.flag();
    // Runs on the worker, which may outlive this service: it posts to the application object, which outlives every
    // worker, and the service is looked at only on the GUI thread.
    auto report = [self = QPointer<TranscriptionService>(this), receiver, progress](double fraction) {
        if (!progress)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, receiver, progress, fraction] {
                if (self && receiver)
                    progress(fraction);
            },
            Qt::QueuedConnection);
    };
    m_running.append(cancellation);
    runOnWorker(
        this,
        [recognizer = m_recognizer, audioPath, language, flag, report] {
            return recognizer->recognize(audioPath, *language, *flag, report);
        },
        [this, flag, model, finish](const Result<QString>& text) {
            m_running.removeIf([flag](const SpeechCancellation& running) { return running.flag() == flag; });
            if (flag->load())
                return finish(SpeechTranscriberError::cancelled());
            if (!text.ok())
                return finish(SpeechTranscriberError::unavailable(text.error()));
            const QString clean = text.value().simplified();
            if (clean.isEmpty())
                return finish(SpeechTranscriberError::emptyTranscript());
            finish(SpeechTranscriptResult { clean, model });
        });
}

QList<DictationLocaleChoice> TranscriptionService::availableDictationLocales() const
{
    QList<QLocale> locales;
    for (const QString& name : m_recognizer->installedLocales())
        locales << QLocale(name);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(locales.begin(), locales.end(), [&collator](const QLocale& a, const QLocale& b) {
        const int order = collator.compare(localeName(a), localeName(b));
        return order != 0 ? order < 0 : a.name() < b.name();
    });

    QList<DictationLocaleChoice> choices;
    choices << DictationLocaleChoice { DictationLocaleChoice::systemId, std::nullopt, systemName(), true,
                                       isDictationLocaleInstalled(std::nullopt) };
    for (const QLocale& locale : std::as_const(locales))
        choices << DictationLocaleChoice { locale.name(), locale, localeName(locale), false, true };
    return choices;
}

bool TranscriptionService::isDictationLocaleInstalled(const std::optional<QLocale>& locale) const
{
    return resolvedLocale(locale).has_value();
}

QString TranscriptionService::localeName(const QLocale& locale)
{
    QString name = locale.nativeLanguageName();
    if (!name.isEmpty() && locale.territory() != QLocale::AnyTerritory && !locale.nativeTerritoryName().isEmpty())
        name += QStringLiteral(" (") + locale.nativeTerritoryName() + QLatin1Char(')');
    if (name.isEmpty())
        name = QLocale::languageToString(locale.language());
    return name.isEmpty() ? locale.name() : name;
}

QString TranscriptionService::systemName()
{
    // Without LANG the locale is "C", a name only a programmer reads.
    if (QLocale().language() == QLocale::C)
        return QStringLiteral("System (no language set)");
    return QStringLiteral("System (") + localeName(QLocale()) + QLatin1Char(')');
}
