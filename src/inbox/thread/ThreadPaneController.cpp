#include "inbox/thread/ThreadPaneController.h"

#include "base/AppNotifications.h"
#include "inbox/thread/VoiceRecorder.h"

#include <QDebug>

ThreadPaneController::ThreadPaneController(ThreadPaneEngine engine, std::unique_ptr<VoiceRecorder> voice,
                                           std::unique_ptr<VoiceRecorder> dictation, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_voice(std::move(voice))
    , m_dictation(std::move(dictation))
{
    connect(AppNotifications::instance(), &AppNotifications::posted, this,
            [this](const QString& name) { handleNotification(name); });
    connect(m_voice.get(), &VoiceRecorder::finished, this, &ThreadPaneController::voiceFinished);
}

ThreadPaneController::~ThreadPaneController()
{
    m_dictation->cancel();
}

// ---- Inputs ----

void ThreadPaneController::setContact(const ContactRow& contact)
{
    const bool otherContact = m_hasContact && contact.id != m_contact.id;
    const bool changed = !m_hasContact || !(contact == m_contact);
    m_contact = contact;
    m_hasContact = true;
    if (otherContact) {
        // Work started for the previous contact must not land in this one; the voice note keeps recording.
        m_dictation->cancel();
        emit contactReset();
    }
    if (changed)
        emit contactChanged();
}

void ThreadPaneController::setItems(const QList<ThreadItem>& items)
{
    if (items == m_items)
        return;
    m_items = items;
    emit itemsChanged();
}

void ThreadPaneController::setNotes(const QList<NoteRow>& notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    emit notesChanged();
}

void ThreadPaneController::setIdentities(const QList<IdentityEntry>& identities)
{
    if (identities == m_identities)
        return;
    m_identities = identities;
    emit identitiesChanged();
}

void ThreadPaneController::setForwardTargets(const QList<ContactRow>& targets)
{
    if (targets == m_forwardTargets)
        return;
    m_forwardTargets = targets;
    emit forwardTargetsChanged();
}

// ---- Two-way values ----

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
}

void ThreadPaneController::setShowCRM(bool show)
{
    if (show == m_showCRM)
        return;
    m_showCRM = show;
    emit showCRMChanged(show);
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

// ---- Derived ----

QList<UnifiedMsgRow> ThreadPaneController::threadMessages() const
{
    QList<UnifiedMsgRow> rows;
    rows.reserve(m_items.size());
    for (const ThreadItem& item : m_items) {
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

// ---- Actions ----

void ThreadPaneController::call()
{
    emit callRequested();
}

void ThreadPaneController::toggleCRM()
{
    setShowCRM(!m_showCRM);
}

void ThreadPaneController::markRead()
{
    emit markReadRequested(m_contact);
    m_engine.raiseInboxRevision();
}

void ThreadPaneController::send()
{
    emit sendRequested();
}

void ThreadPaneController::sendShortcut()
{
    if (trailingControl() == TrailingControl::Send)
        emit sendRequested();
}

void ThreadPaneController::chooseReplyPlatform(const QString& platform)
{
    setReplyPlatform(platform);
    setSendError(std::nullopt);
}

void ThreadPaneController::dismissSendError()
{
    setSendError(std::nullopt);
}

void ThreadPaneController::setComposerFocused(bool focused)
{
    setComposerEditing(focused);
}

void ThreadPaneController::startVoiceNote()
{
    m_voice->start();
}

void ThreadPaneController::discardVoiceNote()
{
    if (m_pendingVoiceSend && m_pendingVoiceSend == m_voice->url())
        m_pendingVoiceSend.reset();
    m_voice->cancel();
}

void ThreadPaneController::sendVoiceNote()
{
    const std::optional<QString> path = m_voice->stop();
    if (!path)
        return;
    if (m_voice->fileComplete(*path)) {
        emit sendVoiceRequested(*path);
        return;
    }
    // The capture is still finishing the file; it goes to the inbox once whole.
    m_pendingVoiceSend = path;
}

void ThreadPaneController::voiceFinished(const QString& path, bool complete)
{
    if (m_pendingVoiceSend != path)
        return;
    m_pendingVoiceSend.reset();
    if (complete)
        emit sendVoiceRequested(path);
    else
        qWarning().noquote() << "ThreadPane.sendVoice: the recording" << path << "could not be finished; not sent";
}

void ThreadPaneController::loadMore()
{
    emit loadMoreRequested();
}

void ThreadPaneController::copyText(const QString& text)
{
    emit copyTextRequested(text);
}

void ThreadPaneController::deleteMessage(const QString& messageId)
{
    emit deleteMessageRequested(messageId);
}

void ThreadPaneController::forwardMessage(const QString& targetContactId, const QString& text)
{
    emit forwardMessageRequested(targetContactId, text);
}

void ThreadPaneController::reactToMessage(const QString& messageId, const QString& direction, const QString& channel,
                                          const QString& emoji)
{
    emit reactRequested(messageId, direction, channel, emoji);
}

void ThreadPaneController::paneHidden()
{
    m_dictation->cancel();
}

void ThreadPaneController::handleNotification(const QString& name)
{
    // While a voice note records, the composer field is not shown: there is nothing to focus.
    if (name == NotificationName::focusComposer && !m_voice->recording())
        emit focusComposerRequested();
}
