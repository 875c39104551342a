#include "AI/TranslationService.h"

#include "AI/AnswerCatcher.h"
#include "TestRegistry.h"
#include "doubles/TestMetaTypes.h"
#include "platform/UnavailableTranslator.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

// A translator whose steps answer only when the test says so; records the texts it was asked to translate.
class ManualTranslator final : public Translator
{
public:
    StatusDone status;
    ReadyDone ready;
    OutputDone output;
    QStringList asked;
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    void pairStatus(const QString& text, const QString&, StatusDone done) override
    {
        asked << text;
        status = std::move(done);
    }
    void prepare(const QString&, ReadyDone done) override { ready = std::move(done); }
    void translate(const QString&, const QString&, OutputDone done) override { output = std::move(done); }
};
} // namespace

class TestTranslationService final : public QObject
{
    Q_OBJECT

private slots:
    void languageNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("code");
        QTest::newRow("spaces and line break") << u" English\n"_s << std::optional(u"en"_s);
        QTest::newRow("capitals") << u"ENGLISH"_s << std::optional(u"en"_s);
        QTest::newRow("bahasa indonesia") << u"Bahasa Indonesia"_s << std::optional(u"id"_s);
        QTest::newRow("two inner spaces") << u"bahasa  indonesia"_s << std::optional<QString>();
        QTest::newRow("code") << u"bn"_s << std::optional(u"bn"_s);
        QTest::newRow("french") << u"French"_s << std::optional<QString>();
    }

    void languageNames()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, code);
        QCOMPARE(TranslationService::language(name), code);
    }

    void refusalsComeAtOnceWithoutStatus()
    {
        UnavailableTranslator unavailable;
        ManualTranslator manual;
        TranslationService service;
        QStringList statuses;
        const auto status = [&](const QString& s) { statuses << s; };

        service.setTranslator(&unavailable);
        AnswerCatcher<TranslationService::Output> off;
        service.translate(u"Hallo"_s, u"English"_s, this, status, off.callback());
        QTRY_VERIFY(off.arrived());
        QCOMPARE(off.outcome->error(), u"On-device translation is not available on this computer."_s);

        service.setTranslator(&manual);
        AnswerCatcher<TranslationService::Output> french;
        service.translate(u"Hallo"_s, u"French"_s, this, status, french.callback());
        QTRY_VERIFY(french.arrived());
        QCOMPARE(french.outcome->error(), u"On-device translation does not support French on this computer."_s);
        QVERIFY(statuses.isEmpty());
        QVERIFY(manual.asked.isEmpty());
    }

    void requestRunsThroughTheStepsOnceAndInOrder()
    {
        ManualTranslator manual;
        TranslationService service;
        service.setTranslator(&manual);
        QStringList statuses;
        AnswerCatcher<TranslationService::Output> first;
        AnswerCatcher<TranslationService::Output> second;
        service.translate(
            u" one "_s, u"English"_s, this, [&](const QString& s) { statuses << s; }, first.callback());
        service.translate(
            u"two"_s, u"German"_s, this, [](const QString&) {}, second.callback());
        // The second waits behind the first instead of replacing it.
        QCOMPARE(manual.asked, QStringList { u" one "_s });
        manual.status(Translator::PairStatus::Supported);
        manual.ready(Result<void>());
        manual.output(Translator::Output { u"uno"_s, u"es"_s, u"en"_s, {} });
        QVERIFY(first.arrived());
        QCOMPARE(first.outcome->value().targetLanguage, u"English"_s);
        QCOMPARE(first.outcome->value().modelName, TranslationService::modelName());
        QCOMPARE(statuses,
                 (QStringList { u"Preparing translation for English..."_s, u"Preparing translation for English..."_s,
                                u"Translating to English..."_s }));
        QCOMPARE(manual.asked, (QStringList { u" one "_s, u"two"_s }));

        manual.status(Translator::PairStatus::Unsupported);
        QVERIFY(second.arrived());
        QCOMPARE(second.outcome->error(), u"On-device translation does not support German on this computer."_s);
        QVERIFY(!service.hasActiveRequest());
        QCOMPARE(first.calls + second.calls, 2);
    }

    void cancellingTheRunningRequestStartsTheNext()
    {
        ManualTranslator manual;
        TranslationService service;
        service.setTranslator(&manual);
        AnswerCatcher<TranslationService::Output> first;
        AnswerCatcher<TranslationService::Output> second;
        int lateStatuses = 0;
        const AssistantCall call = service.translate(
            u"one"_s, u"English"_s, this, [&](const QString&) { ++lateStatuses; }, first.callback());
        const Translator::StatusDone stale = manual.status;
        service.translate(
            u"two"_s, u"English"_s, this, [](const QString&) {}, second.callback());
        lateStatuses = 0;
        call.cancel();
        QCOMPARE(manual.asked.last(), u"two"_s);
        stale(Translator::PairStatus::Installed); // the cancelled request's late answer
        QCOMPARE(lateStatuses, 0);
        QCOMPARE(first.calls, 0);
        QVERIFY(service.hasActiveRequest());
    }

    void receiverGoneMidRequestHearsNothingMore()
    {
        ManualTranslator manual;
        TranslationService service;
        service.setTranslator(&manual);
        AnswerCatcher<TranslationService::Output> done;
        int statuses = 0;
        auto* receiver = new QObject;
        service.translate(
            u"one"_s, u"English"_s, receiver, [&](const QString&) { ++statuses; }, done.callback());
        statuses = 0;
        delete receiver;
        manual.status(Translator::PairStatus::Supported);
        manual.ready(Result<void>());
        manual.output(Translator::Output { u"uno"_s, u"es"_s, u"en"_s, {} });
        QCOMPARE(statuses, 0);
        QCOMPARE(done.calls, 0);
        QVERIFY(!service.hasActiveRequest());
    }
};

PAVONET_TEST_CLASS(TestTranslationService)
#include "TestTranslationService.moc"
