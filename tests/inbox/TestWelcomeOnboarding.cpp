#include "inbox/WelcomeOnboarding.h"

#include "base/AppNotifications.h"
#include "ui/TextLabel.h"

#include "TestRegistry.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

QList<QWidget*> tiles(const WelcomeOnboarding& page)
{
    QList<QWidget*> found;
    for (const QString& code : page.channels()) {
        if (auto* tile = page.findChild<QWidget*>(u"channelTile:"_s + code))
            found << tile;
    }
    return found;
}

QString caption(const WelcomeOnboarding& page, const QString& code)
{
    auto* tile = page.findChild<QWidget*>(u"channelTile:"_s + code);
    auto* label = tile ? tile->findChild<TextLabel*>() : nullptr;
    return label ? label->text() : QString();
}
} // namespace

class TestWelcomeOnboarding final : public QObject
{
    Q_OBJECT

private slots:
    void tenChannelsInTwoRowsOfFive()
    {
        WelcomeOnboarding page;
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, TestWait::timeoutMs));
        const QList<QWidget*> shown = tiles(page);
        QCOMPARE(shown.size(), 10);
        QCOMPARE(page.channels().first(), u"WHATSAPP"_s);
        QCOMPARE(page.channels().last(), u"SMS"_s);
        for (int i = 1; i < 5; ++i) {
            QCOMPARE(shown.at(i)->y(), shown.at(0)->y());
            QVERIFY(shown.at(i)->x() > shown.at(i - 1)->x());
            QCOMPARE(shown.at(5 + i)->y(), shown.at(5)->y());
        }
        QVERIFY(shown.at(5)->y() > shown.at(0)->y());
        QCOMPARE(caption(page, u"SMS"_s), u"SMS"_s);
        QCOMPARE(caption(page, u"IMESSAGE"_s), u"iMessage"_s);
    }

    void emptyChannelListLeavesTheRestOfThePage()
    {
        WelcomeOnboarding page(QStringList {});
        QVERIFY(page.findChildren<QWidget*>(QRegularExpression(u"^channelTile:"_s)).isEmpty());
        QVERIFY(page.connectButton());
        QCOMPARE(page.connectButton()->text(), u"Connect your first channel"_s);
    }

    void pageNamesThisComputerNotTheMac()
    {
        WelcomeOnboarding page;
        bool found = false;
        for (const TextLabel* label : page.findChildren<TextLabel*>()) {
            QVERIFY(!label->text().contains(u"Mac"_s));
            found = found || label->text() == u"One private inbox for every channel — all on this computer."_s;
        }
        QVERIFY(found);
    }

    void buttonPostsOpenSettingsOnce()
    {
        WelcomeOnboarding page;
        QSignalSpy posted(AppNotifications::instance(), &AppNotifications::posted);
        QSignalSpy requested(&page, &WelcomeOnboarding::openSettingsRequested);
        page.connectButton()->click();
        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted.at(0).at(0).toString(), u"qorv.openSettings"_s);
        QVERIFY(!posted.at(0).at(1).isValid());
        QCOMPARE(requested.count(), 1);
    }

    void aTileOpensTheChannelsSection()
    {
        WelcomeOnboarding page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page, TestWait::timeoutMs));
        QSignalSpy posted(AppNotifications::instance(), &AppNotifications::posted);
        auto* tile = page.findChild<QWidget*>(u"channelTile:TELEGRAM"_s);
        QVERIFY(tile);
        QCOMPARE(tile->toolTip(), u"Connect Telegram in Settings"_s);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted.at(0).at(0).toString(), u"qorv.openSettings"_s);
        QCOMPARE(posted.at(0).at(1).toString(), u"channels"_s);
    }
};

PAVONET_TEST_CLASS(TestWelcomeOnboarding)
#include "TestWelcomeOnboarding.moc"
