#include "AI/TranslationService.h"

#include "platform/UnavailableTranslator.h"

#include <QPointer>

TranslationService::TranslationService(QObject* parent)
    : QObject(parent)
{
}

TranslationService::~TranslationService() = default;

std::optional<QString> TranslationService::language(const QString& name)
{
    static const QList<std::pair<QStringList, QString>> table {
        { { QStringLiteral("english"), QStringLiteral("en") }, QStringLiteral("en") },
        { { QStringLiteral("bangla"), QStringLiteral("bengali"), QStringLiteral("bn") }, QStringLiteral("bn") },
        { { QStringLiteral("german"), QStringLiteral("deutsch"), QStringLiteral("de") }, QStringLiteral("de") },
        { { QStringLiteral("indonesian"), QStringLiteral("bahasa indonesia"), QStringLiteral("id") },
          QStringLiteral("id") },
    };
    const QString key = name.trimmed().toLower();
    for (const auto& [names, code] : table) {
        if (names.contains(key))
            return code;
    }
    return std::nullopt;
}

QString TranslationService::modelName()
{
    return QStringLiteral("on-device translation");
}

QString TranslationService::unsupportedText(const QString& targetLanguage)
{
    return QStringLiteral("On-device translation does not support ") + targetLanguage
        + QStringLiteral(" on this computer.");
}

QString TranslationService::statusMessage(Translator::PairStatus status, const QString& targetLanguage)
{
    switch (status) {
    case Translator::PairStatus::Installed:
        return QStringLiteral("Translating to ") + targetLanguage + QStringLiteral("...");
    case Translator::PairStatus::Supported:
        return QStringLiteral("Preparing translation for ") + targetLanguage + QStringLiteral("...");
    case Translator::PairStatus::Unsupported:
        return QStringLiteral("On-device translation does not support ") + targetLanguage
            + QStringLiteral(" for this text.");
    }
    return {};
}

AssistantCall TranslationService::translate(const QString& text, const QString& targetLanguage, QObject* context,
                                            StatusFn onStatus, Done done)
{
    AssistantCall call;
    const auto failSoon
        = [&](const QString& message) { return reportSoon<Output>(context, std::move(done), Failure { message }); };
    if (!m_translator || !m_translator->isAvailable())
        return failSoon(m_translator ? m_translator->unavailableReason() : UnavailableTranslator().unavailableReason());
    const std::optional<QString> target = language(targetLanguage);
    if (!target)
        return failSoon(unsupportedText(targetLanguage));

    const quint64 id = m_nextId++;
    m_queue.append(Request { id, text, targetLanguage, *target, call, context, std::move(onStatus), std::move(done) });
    QPointer<TranslationService> self(this);
    // A cancelled request leaves the queue; when it was running, the next one starts.
    call.setStopHook([self, id] {
        if (!self)
            return;
        const bool wasRunning = !self->m_queue.isEmpty() && self->m_queue.first().id == id;
        self->m_queue.removeIf([id](const Request& r) { return r.id == id; });
        if (wasRunning)
            self->runFront();
    });
    updateStatus(id, statusMessage(Translator::PairStatus::Supported, targetLanguage));
    if (m_queue.size() == 1)
        runFront();
    return call;
}

TranslationService::Request* TranslationService::find(quint64 id)
{
    for (Request& request : m_queue) {
        if (request.id == id)
            return &request;
    }
    return nullptr;
}

void TranslationService::updateStatus(quint64 id, const QString& status)
{
    const Request* request = find(id);
    if (request && request->context && !request->call.isCancelled() && request->onStatus)
        request->onStatus(status);
}

void TranslationService::finish(quint64 id, Result<Output> outcome)
{
    Request* request = find(id);
    if (!request)
        return;
    const Request ended = *request;
    const bool wasFront = m_queue.first().id == id;
    m_queue.removeIf([id](const Request& r) { return r.id == id; });
    ended.call.clearStopHook();
    if (ended.context && !ended.call.isCancelled())
        ended.done(std::move(outcome));
    if (wasFront)
        runFront();
}

void TranslationService::runFront()
{
    if (m_queue.isEmpty() || !m_translator)
        return;
    const Request& front = m_queue.first();
    const quint64 id = front.id;
    const QString text = front.text;
    const QString name = front.targetLanguage;
    const QString target = front.target;
    QPointer<TranslationService> self(this);
    m_translator->pairStatus(text, target, [self, id, text, name, target](Result<Translator::PairStatus> status) {
        if (!self || !self->find(id))
            return;
        if (!status.ok()) {
            self->finish(id, Failure { status.error() });
            return;
        }
        self->updateStatus(id, statusMessage(status.value(), name));
        if (status.value() == Translator::PairStatus::Unsupported) {
            self->finish(id, Failure { unsupportedText(name) });
            return;
        }
        self->m_translator->prepare(target, [self, id, text, name, target](Result<void> ready) {
            if (!self || !self->find(id))
                return;
            if (!ready.ok()) {
                self->finish(id, Failure { ready.error() });
                return;
            }
            self->updateStatus(id, statusMessage(Translator::PairStatus::Installed, name));
            self->m_translator->translate(text, target, [self, id, name](Result<Translator::Output> output) {
                if (!self || !self->find(id))
                    return;
                if (!output.ok()) {
                    self->finish(id, Failure { output.error() });
                    return;
                }
                self->finish(id, Output { output->text, name, modelName(), output->warnings });
            });
        });
    });
}
