#include "settings/SettingsCard.h"

#include "TestRegistry.h"
#include "settings/SettingsRow.h"
#include "ui/Divider.h"
#include "ui/QorvTheme.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestSettingsCard final : public QObject
{
    Q_OBJECT

private slots:
    void aCardWithoutContentIsItsHeaderAlone()
    {
        SettingsCard bare(u"sparkles"_s, QorvTheme::primary(), u"Title"_s, u"Sub"_s);
        QVERIFY(!bare.findChild<Divider*>());
        auto* body = new QLabel(u"body"_s);
        SettingsCard full(u"sparkles"_s, QorvTheme::primary(), u"Title"_s, u"Sub"_s, body);
        QCOMPARE(full.findChildren<Divider*>().size(), 1);
        QCOMPARE(body->window(), full.window());
    }

    void rowShowsADetailOnlyWhenItHasText()
    {
        for (const QString& detail : { QString(), u""_s }) {
            SettingsRow row(u"Title"_s, detail, new QPushButton(u"Go"_s));
            QCOMPARE(row.findChildren<QLabel*>().size(), 1);
        }
        auto* control = new QPushButton(u"A very long control text that wants more room than it gets"_s);
        SettingsRow row(u"Title"_s, u"A detail"_s, control);
        QCOMPARE(row.findChildren<QLabel*>().size(), 2);
        QVERIFY(control->maximumWidth() <= SettingsRow::controlMaxWidth);
    }
};

PAVONET_TEST_CLASS(TestSettingsCard)
#include "TestSettingsCard.moc"
