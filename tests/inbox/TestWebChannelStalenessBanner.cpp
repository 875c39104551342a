#include "inbox/WebChannelStalenessBanner.h"

#include "TestRegistry.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

constexpr qint64 now = 1710417600000;
constexpr qint64 hour = 3600 * 1000;
} // namespace

class TestWebChannelStalenessBanner final : public QObject
{
    Q_OBJECT

private slots:
    void sentence_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<qint64>("newest");
        QTest::addColumn<QString>("text");
        QTest::newRow("never synced") << u"LINKEDIN"_s << qint64(0)
                                      << u"LinkedIn last synced never — web connection degraded"_s;
        QTest::newRow("hours ago, lower-case code")
            << u"email"_s << now - 3 * hour << u"Email last synced 3h ago — web connection degraded"_s;
        QTest::newRow("days ago") << u"EMAIL"_s << now - 72 * hour
                                  << u"Email last synced 3d ago — web connection degraded"_s;
    }

    void sentence()
    {
        QFETCH(QString, channel);
        QFETCH(qint64, newest);
        QFETCH(QString, text);
        QCOMPARE(WebChannelStalenessBanner::text(channel, newest, now), text);
    }

    void retryKeepsItsSizeAndReportsTheClick()
    {
        WebChannelStalenessBanner banner(u"LINKEDIN"_s, 0);
        banner.resize(140, WebChannelStalenessBanner::bannerHeight);
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner, TestWait::timeoutMs));
        QCOMPARE(banner.height(), WebChannelStalenessBanner::bannerHeight);
        QCOMPARE(banner.retryButton()->width(), banner.retryButton()->sizeHint().width());
        QSignalSpy retry(&banner, &WebChannelStalenessBanner::retryRequested);
        QTest::mouseClick(banner.retryButton(), Qt::LeftButton);
        QCOMPARE(retry.count(), 1);
    }
};

PAVONET_TEST_CLASS(TestWebChannelStalenessBanner)
#include "TestWebChannelStalenessBanner.moc"
