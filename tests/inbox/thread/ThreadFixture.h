#pragma once

#include "db/ContactQueries.h"
#include "doubles/FakeAudioCapture.h"
#include "doubles/ManualMicrophonePermission.h"
#include "inbox/InboxFixture.h"
#include "inbox/thread/ThreadPaneController.h"
#include "inbox/thread/VoiceRecorder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// A thread on its own over the inbox's stores, recording through fake captures and a permission the test answers.
// Links it opens and text it copies are collected instead of reaching the desktop.
struct ThreadFixture : InboxStores
{
    QTemporaryDir recordings;
    ManualMicrophonePermission permission;
    FakeAudioCapture::Log log;
    ThreadPaneController thread { database.db(),
                                  manager,
                                  dispatcher,
                                  store,
                                  recorder(QStringLiteral("voice")),
                                  recorder(QStringLiteral("dictation")) };
    QList<QUrl> opened;
    QStringList copied;

    ThreadFixture()
    {
        thread.setChannelLabel(&channelShortLabel);
        thread.setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        thread.setTextCopier([this](const QString& text) { copied << text; });
    }

    std::unique_ptr<VoiceRecorder> recorder(const QString& folder)
    {
        return std::make_unique<VoiceRecorder>(FakeAudioCapture::factory(log), scheduler, permission,
                                               recordings.path() + QLatin1Char('/') + folder);
    }

    void record(VoiceRecorder& recorder)
    {
        recorder.start();
        permission.answer(true);
        QVERIFY(recorder.recording());
    }

    // The contact as the inbox's All list shows it; an empty row when it is not listed.
    ContactRow contact(const QString& id)
    {
        for (const ContactRow& row : ContactQueries(db()).fetchContacts(InboxFilter::all, std::nullopt, 300)) {
            if (row.id == id)
                return row;
        }
        return ContactRow();
    }

    // Opens the listed contact and waits until its thread is read.
    void open(const QString& id)
    {
        const ContactRow row = contact(id);
        QCOMPARE(row.id, id);
        QSignalSpy loaded(&thread, &ThreadPaneController::threadLoaded);
        thread.setContact(row);
        QVERIFY(loaded.wait(TestWait::timeoutMs));
        settle();
    }
};
