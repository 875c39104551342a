#include "TestRegistry.h"

#include "EveryScreen.h"

#include "app/AppShell.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/PavonetApp.h"
#include "app/ShellController.h"
#include "base/AppNotifications.h"
#include "base/AppPaths.h"
#include "db/ContactQueries.h"
#include "db/LocalDB.h"
#include "doubles/FakeEngine.h"
#include "doubles/FakeSecretStore.h"
#include "engines/AccountStore.h"
#include "engines/Keychain.h"
#include "engines/McpServerProcess.h"
#include "menubar/MenuBarExtra.h"
#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuTab.h"
#include "menubar/PavonetMenuBarView.h"
#include "settings/SettingsController.h"
#include "settings/SettingsView.h"
#include "ui/Contrast.h"
#include "ui/DesignKitStyle.h"
#include "ui/QorvTheme.h"
#include "web/SessionStore.h"
#include "web/WebApi.h"
#include "work/kit/WorkBadge.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSettings>
#include <QTcpServer>
#include <QTextEdit>
#include <QtTest>

namespace TestLiveAppearanceFile {
namespace {
// `over` with `color` drawn on it at the colour's own alpha.
QColor blended(const QColor& color, const QColor& over)
{
    const qreal a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + over.redF() * (1 - a)),
                            float(color.greenF() * a + over.greenF() * (1 - a)),
                            float(color.blueF() * a + over.blueF() * (1 - a)));
}

// The colour most of `area` of the picture shows: what a text there is drawn on.
QColor dominantColour(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgba(best);
}

// The colour an icon is drawn in: the mean of its solid pixels; invalid for an icon without any.
QColor iconInk(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    qreal red = 0;
    qreal green = 0;
    qreal blue = 0;
    int solid = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = QColor::fromRgba(image.pixel(x, y));
            if (pixel.alphaF() < 0.8)
                continue;
            red += pixel.redF();
            green += pixel.greenF();
            blue += pixel.blueF();
            ++solid;
        }
    }
    if (solid == 0)
        return {};
    return QColor::fromRgbF(float(red / solid), float(green / solid), float(blue / solid));
}

// The colour of a word drawn in `area` of the picture over `behind`: the pixel that stands out most, the core of its
// strokes.
QColor inkIn(const QImage& image, const QRect& area, const QColor& behind)
{
    QColor ink = behind;
    qreal most = 1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = blended(QColor::fromRgba(image.pixel(x, y)), behind);
            if (const qreal ratio = Contrast::ratio(pixel, behind); ratio > most) {
                most = ratio;
                ink = pixel;
            }
        }
    }
    return ink;
}

// Every shown plain text under `root` (enabled, or a push button's title in either state, or a status badge's word)
// that reads below 4.5:1 on what is drawn behind it, and every enabled button's icon below 3:1; only the texts of
// `only` when it names some.
QStringList faults(QWidget* root, const QList<QWidget*>& only = {})
{
    QStringList found;
    // Unpremultiplied, so a see-through pixel reads as its colour and its alpha.
    const QImage shot = root->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal scale = shot.devicePixelRatio();
    const auto check = [&](QWidget* widget, const QString& text, QPalette::ColorRole role) {
        if (!only.isEmpty() && !only.contains(widget))
            return;
        // One scrolled out of sight is not in the picture.
        if (text.trimmed().isEmpty() || !widget->isVisible() || !widget->isEnabled()
            || widget->visibleRegion().isEmpty())
            return;
        const QRect box(widget->mapTo(root, QPoint(0, 0)) * scale, widget->size() * scale);
        if (box.width() < 4 || box.height() < 4)
            return;
        // Where the window itself is see-through (glass without a compositor), the desktop's background shows.
        const QColor behind
            = blended(dominantColour(shot, box), QorvTheme::background().resolve(QorvTheme::appearanceOf(widget)));
        const QColor ink = blended(widget->palette().color(role), behind);
        if (const qreal ratio = Contrast::ratio(ink, behind); ratio < 4.5)
            found << QStringLiteral("\"%1\" %2 on %3 (%4:1): %5")
                         .arg(text.left(40), ink.name(), behind.name())
                         .arg(ratio, 0, 'f', 2)
                         .arg(EveryScreen::pathOf(widget));
    };
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->textFormat() != Qt::RichText && label->pixmap().isNull())
            check(label, label->text(), label->foregroundRole());
    }
    for (QLineEdit* field : root->findChildren<QLineEdit*>())
        check(field, field->text(), QPalette::Text);
    for (QPlainTextEdit* field : root->findChildren<QPlainTextEdit*>())
        check(field, field->toPlainText(), QPalette::Text);
    for (QTextEdit* field : root->findChildren<QTextEdit*>())
        check(field, field->toPlainText(), QPalette::Text);
    if (!only.isEmpty())
        return found;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        // One scrolled out of sight is not in the picture.
        if (!button->isVisible() || button->visibleRegion().isEmpty())
            continue;
        const QRect box(button->mapTo(root, QPoint(0, 0)) * scale, button->size() * scale);
        const QColor behind
            = blended(dominantColour(shot, box), QorvTheme::background().resolve(QorvTheme::appearanceOf(button)));
        // A plain push button draws its title in the palette's button text of its state (a style sheet sets both),
        // except the default one, which the style draws in white on the primary colour.
        if (button->metaObject() == &QPushButton::staticMetaObject && !button->text().isEmpty()) {
            const auto* push = static_cast<QPushButton*>(button);
            const bool white
                = push->isDefault() && !push->isFlat() && push->isEnabled() && push->styleSheet().isEmpty();
            const QColor ink = white
                ? QColor(Qt::white)
                : button->palette().color(button->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                          QPalette::ButtonText);
            if (const qreal ratio = Contrast::ratio(blended(ink, behind), behind); ratio < 4.5)
                found << QStringLiteral("\"%1\" %2 on %3 (%4:1): %5")
                             .arg(button->text().left(40), ink.name(), behind.name())
                             .arg(ratio, 0, 'f', 2)
                             .arg(EveryScreen::pathOf(button));
        }
        // A control's icon reads at 3:1 at least; one left in the colour of the other appearance all but vanishes
        // into its button (near 1:1).
        if (!button->icon().isNull() && button->isEnabled()) {
            const QColor ink = iconInk(button->icon().pixmap(button->iconSize()).toImage());
            if (!ink.isValid())
                continue;
            if (const qreal ratio = Contrast::ratio(ink, behind); ratio < 3.0)
                found << QStringLiteral("icon %1 on %2 (%3:1): %4")
                             .arg(ink.name(), behind.name())
                             .arg(ratio, 0, 'f', 2)
                             .arg(EveryScreen::pathOf(button));
        }
    }
    // A status badge draws its word itself, on a tint of the word's colour: the word is read off the picture.
    for (WorkBadge* badge : root->findChildren<WorkBadge*>()) {
        if (badge->text().trimmed().isEmpty() || !badge->isVisible() || badge->visibleRegion().isEmpty())
            continue;
        const QRect box(badge->mapTo(root, QPoint(0, 0)) * scale, badge->size() * scale);
        const QColor behind
            = blended(dominantColour(shot, box), QorvTheme::background().resolve(QorvTheme::appearanceOf(badge)));
        const QColor ink = inkIn(shot, box, behind);
        if (const qreal ratio = Contrast::ratio(ink, behind); ratio < 4.5)
            found << QStringLiteral("badge \"%1\" %2 on %3 (%4:1): %5")
                         .arg(badge->text(), ink.name(), behind.name())
                         .arg(ratio, 0, 'f', 2)
                         .arg(EveryScreen::pathOf(badge));
    }
    return found;
}

// The fields under `root` a user can type into, shown and empty: a field's text colour shows only once it holds text.
QList<QWidget*> emptyFields(QWidget* root)
{
    QList<QWidget*> found;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled())
            continue;
        const auto* line = qobject_cast<QLineEdit*>(widget);
        // A spin box's or combo box's own field takes no letters.
        if (line && !line->isReadOnly() && line->text().isEmpty()
            && !qobject_cast<QAbstractSpinBox*>(widget->parentWidget())
            && !qobject_cast<QComboBox*>(widget->parentWidget()))
            found << widget;
        const auto* plain = qobject_cast<QPlainTextEdit*>(widget);
        if (plain && !plain->isReadOnly() && plain->document()->isEmpty())
            found << widget;
        const auto* rich = qobject_cast<QTextEdit*>(widget);
        if (rich && !rich->isReadOnly() && rich->document()->isEmpty())
            found << widget;
    }
    return found;
}
} // namespace

// Each screen is shown in one appearance, then the desktop switches while it stays on screen: every text it shows
// must still read, in the one it switched to and back.
class TestLiveAppearance final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        EveryScreen::useFreePorts();
        // The buttons' fills are the application's own style's.
        QApplication::setStyle(new DesignKitStyle);
    }

    void cleanup() { QorvTheme::setSystemAppearance(Appearance::Light); }

    void everyTextReadsAfterALiveSwitch_data()
    {
        QTest::addColumn<Appearance>("built");
        QTest::newRow("screens built in light") << Appearance::Light;
        QTest::newRow("screens built in dark") << Appearance::Dark;
    }
    void everyTextReadsAfterALiveSwitch()
    {
        QFETCH(Appearance, built);
        const Appearance other = built == Appearance::Light ? Appearance::Dark : Appearance::Light;
        QorvTheme::setSystemAppearance(built);
        QStringList all;
        const auto look = [&all, built, other](const QString& screen, QWidget* root) {
            const auto switchTo = [&screen](Appearance appearance, const QString& pass) {
                QorvTheme::setSystemAppearance(appearance);
                QCoreApplication::processEvents();
                return screen + pass
                    + (appearance == Appearance::Dark ? QStringLiteral(" (to dark): ")
                                                      : QStringLiteral(" (to light): "));
            };
            for (const Appearance appearance : { other, built }) {
                const QString name = switchTo(appearance, QString());
                for (const QString& fault : faults(root))
                    all << name + fault;
                // The tray's Work Console card stands below the fold: scrolled to, it is looked at as well.
                if (QWidget* card = root->findChild<QWidget*>(QStringLiteral("workConsoleCard"));
                    card && card->isVisible()) {
                    for (QWidget* at = card->parentWidget(); at; at = at->parentWidget()) {
                        if (auto* scroll = qobject_cast<QScrollArea*>(at)) {
                            scroll->ensureWidgetVisible(card);
                            break;
                        }
                    }
                    QCoreApplication::processEvents();
                    for (const QString& fault : faults(card))
                        all << name + fault;
                }
            }
            // What a user typed shows in the field's text colour: each empty field gets a few letters, one key at a
            // time, and loses them after the look, so no search hides the rows of the screens looked at next.
            const QList<QWidget*> fields = emptyFields(root);
            for (QWidget* field : fields)
                QTest::keyClicks(field, QStringLiteral("Typed"));
            for (const Appearance appearance : { other, built }) {
                const QString name = switchTo(appearance, QStringLiteral(", typed into"));
                for (const QString& fault : faults(root, fields))
                    all << name + fault;
            }
            for (QWidget* field : fields) {
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_Backspace);
            }
        };
        EveryScreen::walk(look);
        if (QTest::currentTestFailed())
            return;
        for (const QString& fault : all)
            qWarning().noquote() << fault;
        QVERIFY2(all.isEmpty(), qPrintable(QStringLiteral("%1 texts read below 4.5:1").arg(all.size())));
    }
};

PAVONET_TEST_CLASS(TestLiveAppearance)
} // namespace TestLiveAppearanceFile
#include "TestLiveAppearance.moc"
