// The thread's state, the reads that refill it and the values derived from it.

#include "inbox/thread/ThreadPaneController.h"

#include "base/AppNotifications.h"
#include "base/Scheduler.h"
#include "db/CRMQueries.h"
#include "db/LocalDB.h"
#include "db/MessageQueries.h"
#include "db/WorkerDbRead.h"
#include "engines/EngineManager.h"
#include "inbox/thread/AudioTranscriptions.h"
#include "inbox/thread/ComposerDictation.h"
#include "inbox/thread/VoiceRecorder.h"
#include "speech/SpeechReader.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QTimer>

namespace {
// Posted once an opened thread's rows are in, for what waits until the thread is on screen.
const QEvent::Type threadShownEvent = QEvent::Type(QEvent::registerEventType());
} // namespace

ThreadPaneController::ThreadPaneController(LocalDB& db, EngineManager& engine, DraftDispatcher& dispatcher,
                                           AccountStore& store, std::unique_ptr<VoiceRecorder> voice,
                                           std::unique_ptr<VoiceRecorder> dictation, QObject* parent)
    : QObject(parent)
    , m_db(&db)
    , m_engine(engine)
    , m_dispatcher(dispatcher)
    , m_store(store)
    , m_voice(std::move(voice))
    , m_dictation(std::move(dictation))
    , m_transcriptions(new AudioTranscriptions(this))
    , m_composerDictation(new ComposerDictation(
          *m_dictation, *m_voice, Scheduler::system(),
          [this](const QString& text) {
              setComposer(ComposerDictation::insertInto(m_composer, text));
              emit focusComposerRequested();
          },
          this))
    , m_loadTimer(new QTimer(this))
{
    connect(m_transcriptions, &AudioTranscriptions::transcriptReady, this, &ThreadPaneController::storeTranscript);
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(0);
    connect(m_loadTimer, &QTimer::timeout, this, &ThreadPaneController::load);
    connect(&m_engine, &EngineManager::inboxRevisionChanged, this, &ThreadPaneController::scheduleLoad);
    // A poster on another thread reaches the handler queued on this one.
    connect(AppNotifications::instance(), &AppNotifications::posted, this,
            [this](const QString& name) { handleNotification(name); });
    connect(m_voice.get(), &VoiceRecorder::finished, this, &ThreadPaneController::voiceFinished);
}

ThreadPaneController::~ThreadPaneController()
{
    m_dictation->cancel();
    storeOpeningReplyPlatforms();
}

void ThreadPaneController::setChannelLabel(std::function<QString(const QString&)> label)
{
    m_channelLabel = std::move(label);
}

QString ThreadPaneController::channelLabel(const QString& channel) const
{
    return m_channelLabel ? m_channelLabel(channel) : channel;
}

void ThreadPaneController::setSpeech(SpeechModelManager* speech, SpeechReader* reader)
{
    m_transcriptions->setSpeech(speech);
    m_composerDictation->setSpeech(speech);
    m_reader = reader;
    emit speechChanged();
}

SpeechReader* ThreadPaneController::reader() const
{
    return m_reader;
}

void ThreadPaneController::setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    m_urlOpener = std::move(opener);
}

void ThreadPaneController::setTextCopier(std::function<void(const QString&)> copier)
{
    m_textCopier = std::move(copier);
}

// ---- Inputs ----

void ThreadPaneController::setContact(const std::optional<ContactRow>& contact, Opening opening)
{
    const bool opened = contact && (!m_hasContact || contact->id != m_contact.id);
    const bool closed = !contact && m_hasContact;
    const bool changed = opened || closed || (contact && !(*contact == m_contact));
    if (!changed)
        return;
    m_contact = contact.value_or(ContactRow());
    m_hasContact = contact.has_value();
    if (opened || closed)
        m_pageSize = threadLimit;
    if ((opened || closed) && std::exchange(m_shownOnce, true)) {
        // Work started for the previous contact must not land in this one; the voice note keeps recording.
        m_composerDictation->reset();
        m_transcriptions->clear();
        emit contactReset();
    }
    if (opened) {
        setSendError(std::nullopt);
        openWithReplyPlatform(preferredReplyPlatform(m_contact));
        if (opening == Opening::byUser)
            markContactRead(m_contact);
        setIdentities(CRMQueries(*m_db).identitiesFor(m_contact.id));
    } else if (closed) {
        setIdentities({});
    }
    emit contactChanged();
    if (opened || closed)
        load();
}

void ThreadPaneController::leaveRevisionsToOwner()
{
    disconnect(&m_engine, &EngineManager::inboxRevisionChanged, this, &ThreadPaneController::scheduleLoad);
}

void ThreadPaneController::reloadForRevision()
{
    scheduleLoad();
}

void ThreadPaneController::setForwardTargets(const QList<ContactRow>& targets)
{
    if (targets == m_forwardTargets)
        return;
    m_forwardTargets = targets;
    emit forwardTargetsChanged();
}

void ThreadPaneController::setIdentities(const QList<IdentityEntry>& identities)
{
    if (identities == m_identities)
        return;
    m_identities = identities;
    emit identitiesChanged();
}

// ---- State ----

void ThreadPaneController::setComposer(const QString& composer)
{
    if (composer == m_composer)
        return;
    m_composer = composer;
    emit composerChanged(composer);
}

void ThreadPaneController::setReplyPlatform(const QString& platform)
{
    if (platform == m_replyPlatform)
        return;
    m_replyPlatform = platform;
    emit replyPlatformChanged(platform);
    if (!m_hasContact)
        return;
    // Stored now, so what an opening of this contact still has to store must not overwrite it.
    m_openingReplyPlatforms.removeIf([this](const auto& entry) { return entry.first.id == m_contact.id; });
    rememberReplyPlatform(platform, m_contact);
}

void ThreadPaneController::openWithReplyPlatform(const QString& platform)
{
    if (platform == m_replyPlatform)
        return;
    m_replyPlatform = platform;
    emit replyPlatformChanged(platform);
    m_openingReplyPlatforms.append({ m_contact, platform });
}

void ThreadPaneController::storeOpeningReplyPlatforms()
{
    for (const auto& [contact, platform] : std::as_const(m_openingReplyPlatforms))
        rememberReplyPlatform(platform, contact);
    m_openingReplyPlatforms.clear();
}

void ThreadPaneController::customEvent(QEvent* event)
{
    if (event->type() == threadShownEvent)
        storeOpeningReplyPlatforms();
    QObject::customEvent(event);
}

void ThreadPaneController::setJumpMsgId(const std::optional<QString>& id)
{
    if (id == m_jumpMsgId)
        return;
    m_jumpMsgId = id;
    emit jumpMsgIdChanged(id);
}

void ThreadPaneController::setSendError(const std::optional<QString>& error)
{
    if (error == m_sendError)
        return;
    m_sendError = error;
    emit sendErrorChanged(error);
}

void ThreadPaneController::setComposerEditing(bool editing)
{
    if (editing == m_composerEditing)
        return;
    m_composerEditing = editing;
    emit composerEditingChanged(editing);
}

// ---- Reply channel memory ----

QString ThreadPaneController::preferredReplyPlatform(const ContactRow& contact)
{
    const QVariant stored = QSettings().value(replyPlatformKeyPrefix + contact.id);
    if (stored.isValid() && contact.platforms.contains(stored.toString()))
        return stored.toString();
    return contact.platforms.isEmpty() ? whatsApp : contact.platforms.constFirst();
}

void ThreadPaneController::rememberReplyPlatform(const QString& platform, const ContactRow& contact)
{
    if (!contact.platforms.contains(platform))
        return;
    QSettings settings;
    const QString key = replyPlatformKeyPrefix + contact.id;
    // Writing rewrites the whole file and syncs it to disk: not for a value it holds already.
    if (settings.value(key).toString() != platform)
        settings.setValue(key, platform);
}

// ---- Loading ----

void ThreadPaneController::handleNotification(const QString& name)
{
    if (name == NotificationName::activeWorkspaceChanged)
        scheduleLoad();
    // While a voice note records, the composer field is not shown: there is nothing to focus.
    else if (name == NotificationName::focusComposer && !m_voice->recording())
        emit focusComposerRequested();
}

void ThreadPaneController::scheduleLoad()
{
    if (!m_loadTimer->isActive())
        m_loadTimer->start();
}

void ThreadPaneController::load()
{
    m_loadTimer->stop();
    if (!m_hasContact) {
        m_threadRead.drop();
        setHasOlder(false);
        setRows({});
        emit threadLoaded();
        return;
    }
    readOnWorker(
        m_threadRead, m_db->path(),
        // One message more than the page tells whether older ones exist.
        [contactId = m_contact.id, pageSize = m_pageSize](LocalDB& reader) {
            return MessageQueries(reader).fetchUnifiedThread(contactId, pageSize + 1, threadBodyLimit);
        },
        [this, pageSize = m_pageSize](QList<UnifiedMsgRow> rows) {
            setHasOlder(rows.size() > pageSize);
            if (rows.size() > pageSize)
                rows.remove(0, rows.size() - pageSize);
            setRows(rows);
            emit threadLoaded();
            // Low priority: after the paint the rows asked for.
            if (!m_openingReplyPlatforms.isEmpty())
                QCoreApplication::postEvent(this, new QEvent(threadShownEvent), Qt::LowEventPriority);
        });
}

void ThreadPaneController::readFullBody(const QString& messageId)
{
    readOnWorker(
        this, m_db->path(), [messageId](LocalDB& reader) { return MessageQueries(reader).messageBody(messageId); },
        [this, messageId](const std::optional<QString>& body) { emit fullBodyRead(messageId, body); });
}

void ThreadPaneController::setHasOlder(bool hasOlder)
{
    if (hasOlder == m_hasOlder)
        return;
    m_hasOlder = hasOlder;
    emit hasOlderMessagesChanged(hasOlder);
}

void ThreadPaneController::setRows(const QList<UnifiedMsgRow>& rows)
{
    // An unchanged read leaves the items alone, so the message list redraws nothing.
    if (rows == m_rows)
        return;
    m_rows = rows;
    m_builder.update(m_rows);
    emit itemsChanged();
}

// ---- Derived ----

QList<UnifiedMsgRow> ThreadPaneController::threadMessages() const
{
    QList<UnifiedMsgRow> rows;
    rows.reserve(items().size());
    for (const ThreadItem& item : items()) {
        if (item.isMessage())
            rows << item.msg().row;
    }
    return rows;
}

QString ThreadPaneController::readableThreadText() const
{
    const QList<UnifiedMsgRow> rows = threadMessages();
    QStringList lines;
    // The newest 30 are counted before empty ones are skipped.
    for (qsizetype i = std::max<qsizetype>(0, rows.size() - readAloudRows); i < rows.size(); ++i) {
        const QString text = ThreadBuilder::readableText(rows.at(i));
        if (text.isEmpty())
            continue;
        const QString speaker = ThreadBuilder::isOutgoing(rows.at(i)) ? QStringLiteral("You") : m_contact.name;
        lines << speaker + QStringLiteral(": ") + text;
    }
    return lines.join(QLatin1Char('\n'));
}

QString ThreadPaneController::threadReadingId() const
{
    return QStringLiteral("thread:") + m_contact.id;
}

bool ThreadPaneController::hasCallButton() const
{
    return m_contact.platforms.contains(whatsApp);
}

QString ThreadPaneController::firstChannel() const
{
    return m_contact.platforms.isEmpty() ? QString() : m_contact.platforms.first();
}

bool ThreadPaneController::hasReplyChannelMenu() const
{
    return m_contact.platforms.size() >= 2;
}

ThreadPaneController::TrailingControl ThreadPaneController::trailingControl() const
{
    return trailingControlFor(m_composer, m_replyPlatform);
}

ThreadPaneController::TrailingControl ThreadPaneController::trailingControlFor(const QString& composer,
                                                                               const QString& replyPlatform)
{
    if (!composer.trimmed().isEmpty())
        return TrailingControl::Send;
    // Exactly the upper-case code: another spelling gets dictation.
    return replyPlatform == whatsApp ? TrailingControl::VoiceNote : TrailingControl::Dictate;
}

QString ThreadPaneController::timeStr(double seconds)
{
    const qint64 whole = qint64(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
