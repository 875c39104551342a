#include "ui/ChannelMark.h"

#include "ui/QorvTheme.h"

#include "TestRegistry.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;

QImage rendered(const QString& channel)
{
    ChannelMark mark(channel, 24);
    QorvTheme::forceAppearance(&mark, Appearance::Light);
    return mark.grab().toImage();
}
} // namespace

class TestChannelMark final : public QObject
{
    Q_OBJECT

private slots:
    void whatsAppMarkShowsTheLogoInAnyLetterCase()
    {
        QVERIFY(!ChannelMark::mono(u"whatsapp-mono"_s).isNull());
        const QImage upper = rendered(u"WHATSAPP"_s);
        QCOMPARE(rendered(u"whatsapp"_s), upper);
        // Messenger draws the symbol that WhatsApp would fall back to; the logo looks different.
        QVERIFY(rendered(u"MESSENGER"_s) != upper);
    }

    void missingLogoIsLookedForAgainAndGivesNothing()
    {
        QVERIFY(ChannelMark::mono(u"no-such-logo"_s).isNull());
        QVERIFY(ChannelMark::mono(u"no-such-logo"_s).isNull());
    }
};

PAVONET_TEST_CLASS(TestChannelMark)
#include "TestChannelMark.moc"
