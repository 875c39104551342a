#include "TestRegistry.h"
#include "doubles/RecordingFileOpener.h"
#include "inbox/thread/AudioBubble.h"
#include "inbox/thread/BubbleFrame.h"
#include "inbox/thread/MediaBubble.h"
#include "inbox/thread/MediaImageCache.h"
#include "inbox/thread/MessageListController.h"
#include "inbox/thread/TextLayoutCache.h"
#include "inbox/thread/UnifiedBubble.h"
#include "ui/Contrast.h"
#include "ui/QorvTheme.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

namespace TestUnifiedBubbleFile {
namespace {
UnifiedBubbleFields textMessage(const QString& body)
{
    UnifiedBubbleFields fields;
    fields.msg.id = QStringLiteral("wa:msg:42");
    fields.msg.direction = QStringLiteral("IN");
    fields.msg.body = body;
    fields.msg.platform = QStringLiteral("WHATSAPP");
    fields.msg.ts = 1'772'700'000'000;
    fields.quickEmojis = MessageListController::quickEmojis();
    return fields;
}

ContactRow target(const QString& id, const QString& name)
{
    ContactRow row;
    row.id = id;
    row.name = name;
    return row;
}

QStringList titles(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return out;
}

// Words up to `size` characters.
QString words(qsizetype size)
{
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("word%1 ").arg(i % 10);
    text.truncate(size);
    return text;
}

// How many lines `text` takes at `width` when it breaks between words and, inside a word wider than the line,
// anywhere.
int wrappedLines(const QString& text, const QFont& font, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

// What a user copies from the shown bubble's text after selecting all of it with the keyboard.
QString copiedWithKeyboard(QWidget* text)
{
    QGuiApplication::clipboard()->clear();
    text->setFocus();
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

// `color` drawn over the opaque `under`.
QColor over(const QColor& color, const QColor& under)
{
    const qreal alpha = color.alphaF();
    const auto mix = [alpha](qreal top, qreal bottom) { return top * alpha + bottom * (1 - alpha); };
    return QColor::fromRgbF(float(mix(color.redF(), under.redF())), float(mix(color.greenF(), under.greenF())),
                            float(mix(color.blueF(), under.blueF())));
}

QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
} // namespace

class TestUnifiedBubble final : public QObject
{
    Q_OBJECT

private slots:
    void contextMenuOffersWhatTheMessageAllows()
    {
        UnifiedBubbleFields fields = textMessage(QStringLiteral("see you"));
        fields.canReact = true;
        fields.msg.reaction = QStringLiteral("\U0001F44D");
        fields.forwardTargets = { target(QStringLiteral("c7"), QStringLiteral("Bea")),
                                  target(QStringLiteral("c9"), QStringLiteral("Caro")) };
        UnifiedBubble bubble(fields, {}, 600);
        std::unique_ptr<QMenu> menu(bubble.buildContextMenu(nullptr));
        QCOMPARE(titles(menu.get()),
                 (QStringList { "React", "Read aloud", "Copy text", "Forward as draft\u2026", "---",
                                "Delete (local copy)" }));
        // Reading aloud comes with the speech services.
        QVERIFY(!actionNamed(menu.get(), QStringLiteral("Read aloud"))->isEnabled());
        QMenu* react = actionNamed(menu.get(), QStringLiteral("React"))->menu();
        QCOMPARE(titles(react),
                 (QStringList { "\U0001F44D", "\u2764\uFE0F", "\U0001F602", "\U0001F62E", "\U0001F64F", "\u2705", "---",
                                "Remove reaction" }));
        QMenu* forward = actionNamed(menu.get(), QStringLiteral("Forward as draft\u2026"))->menu();
        QCOMPARE(titles(forward), (QStringList { "Bea", "Caro" }));

        QSignalSpy reacted(&bubble, &UnifiedBubble::reactRequested);
        QSignalSpy forwarded(&bubble, &UnifiedBubble::forwardRequested);
        QSignalSpy copied(&bubble, &UnifiedBubble::copyRequested);
        QSignalSpy deleted(&bubble, &UnifiedBubble::deleteLocalRequested);
        react->actions().at(1)->trigger();
        actionNamed(react, QStringLiteral("Remove reaction"))->trigger();
        forward->actions().at(1)->trigger();
        actionNamed(menu.get(), QStringLiteral("Copy text"))->trigger();
        actionNamed(menu.get(), QStringLiteral("Delete (local copy)"))->trigger();
        QCOMPARE(reacted.count(), 2);
        QCOMPARE(reacted.at(0).at(0).toString(), QStringLiteral("\u2764\uFE0F"));
        QCOMPARE(reacted.at(1).at(0).toString(), QString());
        QCOMPARE(forwarded.count(), 1);
        QCOMPARE(forwarded.at(0).at(0).toString(), QStringLiteral("c9"));
        QCOMPARE(copied.count(), 1);
        QCOMPARE(deleted.count(), 1);
    }

    void longTextShowsItsStartAndAsksForTheRest()
    {
        const QString body = words(50'000);
        UnifiedBubble bubble(textMessage(body), {}, 600);
        auto* label = bubble.findChild<QLabel*>(QStringLiteral("body"));
        QVERIFY(label->text().size() <= MessageBubbleModel::bodyPrefixLimit + 1);
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        QVERIFY(body.startsWith(label->text().chopped(1)));
        // Cut where a word ends.
        QCOMPARE(body.at(label->text().size() - 1), QLatin1Char(' '));
        auto* more = bubble.findChild<QAbstractButton*>(QStringLiteral("showMore"));
        QVERIFY(more);
        QSignalSpy asked(&bubble, &UnifiedBubble::showMoreRequested);
        more->click();
        QCOMPARE(asked.count(), 1);

        // Text the thread's read cut short offers the rest too; a short text shows whole, alone.
        UnifiedBubbleFields readInPart = textMessage(QStringLiteral("only the start of it"));
        readInPart.msg.bodyCut = true;
        UnifiedBubble partial(readInPart, {}, 600);
        QVERIFY(partial.findChild<QAbstractButton*>(QStringLiteral("showMore")));
        UnifiedBubble whole(textMessage(QStringLiteral("short")), {}, 600);
        QCOMPARE(whole.findChild<QLabel*>(QStringLiteral("body"))->text(), QStringLiteral("short"));
        QVERIFY(!whole.findChild<QAbstractButton*>(QStringLiteral("showMore")));
    }

    void textIsMeasuredOncePerWidth()
    {
        TextLayoutCache layouts;
        UnifiedBubble::Services services;
        services.layouts = &layouts;
        const UnifiedBubbleFields fields = textMessage(words(2'000));
        auto bodySize = [&](int width) {
            UnifiedBubble bubble(fields, services, width);
            return bubble.findChild<QLabel*>(QStringLiteral("body"))->size();
        };
        const QSize wide = bodySize(600);
        QCOMPARE(layouts.measured(), 1);
        QCOMPARE(bodySize(600), wide);
        QCOMPARE(layouts.measured(), 1);
        const QSize narrow = bodySize(300);
        QVERIFY(narrow.height() > wide.height());
        QCOMPARE(layouts.measured(), 2);
        QCOMPARE(bodySize(600), wide);
        QCOMPARE(bodySize(300), narrow);
        QCOMPARE(layouts.measured(), 2);
        // What is remembered is what the label measures itself.
        UnifiedBubble unshared(fields, {}, 300);
        QCOMPARE(unshared.findChild<QLabel*>(QStringLiteral("body"))->size(), narrow);
    }

    void aWordWiderThanTheBubbleBreaksInsideIt_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("direction");
        QTest::newRow("token") << QString(300, QLatin1Char('k')) << QStringLiteral("IN");
        QTest::newRow("rule of equals signs") << QString(120, QLatin1Char('=')) << QStringLiteral("OUT");
        QTest::newRow("address without slashes") << QStringLiteral("see https:example.org?")
                + QStringLiteral("q=longvalue&").repeated(30)
                + QStringLiteral(" ok") << QStringLiteral("IN");
        QTest::newRow("words, a line break, a hash") << QStringLiteral("the build hash:\n")
                + QStringLiteral("9f86d081884c7d65").repeated(8)
                + QStringLiteral(" done") << QStringLiteral("OUT");
    }

    void aWordWiderThanTheBubbleBreaksInsideIt()
    {
        QFETCH(QString, body);
        QFETCH(QString, direction);
        UnifiedBubbleFields fields = textMessage(body);
        fields.msg.direction = direction;
        TextLayoutCache layouts;
        UnifiedBubble::Services services;
        services.layouts = &layouts;
        for (int pass = 0; pass < 2; ++pass) {
            // Made again from what the cache remembers, it looks the same.
            UnifiedBubble bubble(fields, services, 600);
            bubble.show();
            QVERIFY(QTest::qWaitForWindowExposed(&bubble, TestWait::timeoutMs));
            auto* frame = bubble.findChild<QWidget*>(QStringLiteral("textBubble"));
            auto* text = bubble.findChild<QWidget*>(QStringLiteral("body"));
            // The broken word fills the bubble's lines.
            QVERIFY(frame->width() <= UnifiedBubble::textMaxWidth);
            QVERIFY(frame->width() > UnifiedBubble::textMaxWidth * 9 / 10);
            QVERIFY(frame->contentsRect().contains(text->geometry()));
            // Tall enough for every line, and no taller than one more line would need.
            const int lines = wrappedLines(body, text->font(), text->width());
            const QFontMetricsF metrics(text->font());
            QVERIFY2(text->height() >= lines * metrics.height(),
                     qPrintable(QStringLiteral("%1 lines in %2 px").arg(lines).arg(text->height())));
            QVERIFY(text->height() < lines * metrics.lineSpacing() + metrics.height() / 2);
            // The lines painted fit inside the text's box and fill it.
            const QTextDocument* painted = text->findChild<QTextDocument*>();
            QVERIFY(painted);
            qreal bottom = 0;
            int paintedLines = 0;
            for (QTextBlock block = painted->begin(); block.isValid(); block = block.next()) {
                const QTextLayout* layout = block.layout();
                for (int i = 0; i < layout->lineCount(); ++i, ++paintedLines) {
                    const QTextLine line = layout->lineAt(i);
                    QVERIFY(line.naturalTextWidth() <= text->width());
                    bottom = qMax(bottom, layout->position().y() + line.y() + line.height());
                }
            }
            QCOMPARE(paintedLines, lines);
            QVERIFY(bottom <= text->height());
            QVERIFY(bottom > text->height() - metrics.height() / 2);
            QCOMPARE(layouts.measured(), 1);
        }
    }

    void selectingTheTextCopiesTheMessageAsWritten_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("firstWord");
        QTest::newRow("words") << QStringLiteral("see you at nine") << QStringLiteral("see");
        QTest::newRow("token") << QString(300, QLatin1Char('k')) + QStringLiteral(" end")
                               << QString(300, QLatin1Char('k'));
        QTest::newRow("CR LF lines and a token")
            << QStringLiteral("one\r\ntwo\r\n") + QStringLiteral("ab").repeated(200) + QStringLiteral("\u00a0!")
            << QStringLiteral("one");
    }

    void selectingTheTextCopiesTheMessageAsWritten()
    {
        QFETCH(QString, body);
        QFETCH(QString, firstWord);
        UnifiedBubble bubble(textMessage(body), {}, 600);
        bubble.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bubble, TestWait::timeoutMs));
        auto* text = bubble.findChild<QWidget*>(QStringLiteral("body"));
        QCOMPARE(copiedWithKeyboard(text), body);
        // A double click on the first word takes that word whole, across the lines it was broken into.
        const QPoint start(4, 4);
        QWidget* target = text->childAt(start) ? text->childAt(start) : text;
        QGuiApplication::clipboard()->clear();
        QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(text, start));
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), firstWord);
        // A right click on the text opens the row's menu.
        const QPoint middle = text->rect().center();
        QWidget* under = text->childAt(middle) ? text->childAt(middle) : text;
        QContextMenuEvent click(QContextMenuEvent::Mouse, under->mapFrom(text, middle), under->mapToGlobal(middle));
        QCoreApplication::sendEvent(under, &click);
        QTRY_VERIFY(bubble.findChild<QMenu*>(QStringLiteral("messageMenu")));
    }

    void selectedTextReadsOnItsBubble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<Appearance>("appearance");
        const QString words = QStringLiteral("see you at nine");
        const QString token = QString(300, QLatin1Char('k'));
        const QString transcript = QStringLiteral("transcript");
        for (const Appearance appearance : { Appearance::Light, Appearance::Dark }) {
            const char* const look = appearance == Appearance::Light ? "light" : "dark";
            for (const bool outgoing : { false, true }) {
                const char* const side = outgoing ? "outgoing" : "incoming";
                for (const QString& text : { words, token, transcript }) {
                    const char* const body = text == words ? "label" : text == token ? "word-breaking" : "transcript";
                    QTest::addRow("%s %s %s", look, side, body) << text << outgoing << appearance;
                }
            }
        }
    }

    // The highlight stands out from the bubble's fill, and the selected characters read on the highlight.
    void selectedTextReadsOnItsBubble()
    {
        QFETCH(QString, text);
        QFETCH(bool, outgoing);
        QFETCH(Appearance, appearance);
        QWidget window;
        QorvTheme::forceAppearance(&window, appearance);
        QWidget* body = nullptr;
        if (text == QLatin1String("transcript")) {
            auto* audio = new AudioBubble(outgoing, QStringLiteral("call me back"), nullptr, 300, &window, {});
            body = audio->findChild<QWidget*>(QStringLiteral("transcript"));
        } else {
            UnifiedBubbleFields fields = textMessage(text);
            fields.msg.direction = outgoing ? QStringLiteral("OUT") : QStringLiteral("IN");
            auto* bubble = new UnifiedBubble(fields, {}, 600, &window);
            body = bubble->findChild<QWidget*>(QStringLiteral("body"));
        }
        QVERIFY(body);
        const QColor fill = over(BubbleFrame::fill(outgoing, appearance), window.palette().color(QPalette::Window));
        for (const auto group : { QPalette::Active, QPalette::Inactive }) {
            const QColor highlight = body->palette().color(group, QPalette::Highlight);
            const QColor selected = body->palette().color(group, QPalette::HighlightedText);
            QVERIFY2(Contrast::ratio(highlight, fill) >= 1.5,
                     qPrintable(QStringLiteral("highlight %1 on fill %2").arg(highlight.name(), fill.name())));
            QVERIFY2(Contrast::ratio(selected, highlight) >= 4.5,
                     qPrintable(QStringLiteral("text %1 on highlight %2").arg(selected.name(), highlight.name())));
        }
    }

    void aMissingBodyShowsAnEmptyBubbleQuietly()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        const int oneLine = UnifiedBubble(textMessage(QStringLiteral("x")), {}, 600)
                                .findChild<QWidget*>(QStringLiteral("textBubble"))
                                ->sizeHint()
                                .height();
        for (const QString& body : { QString(), QStringLiteral("") }) {
            UnifiedBubble bubble(textMessage(body), {}, 600);
            bubble.show();
            QVERIFY(QTest::qWaitForWindowExposed(&bubble, TestWait::timeoutMs));
            auto* frame = bubble.findChild<QWidget*>(QStringLiteral("textBubble"));
            QVERIFY(frame->width() > 0);
            QCOMPARE(frame->height(), oneLine);
        }
    }

    void plainMenuAndTheReactionStillShows()
    {
        // A channel without reactions, no targets, a voice message on disk without transcript: nothing to read.
        QTemporaryDir dir;
        const QString voice = dir.filePath(QStringLiteral("voice.ogg"));
        QFile file(voice);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        UnifiedBubbleFields fields = textMessage(QStringLiteral("[Audio]"));
        fields.msg.platform = QStringLiteral("EMAIL");
        fields.msg.mediaType = QStringLiteral("audio");
        fields.msg.mediaPath = voice;
        fields.msg.reaction = QStringLiteral("\u2705");
        UnifiedBubble bubble(fields, {}, 600);
        QCOMPARE(bubble.content(), MessageBubbleModel::Content::Audio);
        std::unique_ptr<QMenu> menu(bubble.buildContextMenu(nullptr));
        QCOMPARE(titles(menu.get()), (QStringList { "Copy text", "---", "Delete (local copy)" }));
        auto* reaction = bubble.findChild<QLabel*>(QStringLiteral("reaction"));
        QVERIFY(reaction);
        QCOMPARE(reaction->text(), QStringLiteral("\u2705"));
        QVERIFY(!bubble.findChild<QAbstractButton*>(QStringLiteral("readAloud")));

        // Without its file the voice message is a card, and its body can be read.
        fields.msg.mediaPath.reset();
        UnifiedBubble missing(fields, {}, 600);
        QCOMPARE(missing.content(), MessageBubbleModel::Content::MissingMedia);
        QCOMPARE(missing.findChild<MediaBubble*>()->titleText(), QStringLiteral("Voice message"));
        std::unique_ptr<QMenu> missingMenu(missing.buildContextMenu(nullptr));
        QVERIFY(actionNamed(missingMenu.get(), QStringLiteral("Read aloud")));
    }

    void timeRowOnlyAtTheEndOfARun()
    {
        UnifiedBubbleFields fields = textMessage(QStringLiteral("  spaced\ttext \n"));
        fields.msg.direction = QStringLiteral("OUT");
        fields.msg.status = 3;
        fields.showTime = false;
        UnifiedBubble inside(fields, {}, 600);
        QVERIFY(!inside.findChild<QWidget*>(QStringLiteral("timeRow")));
        std::unique_ptr<QMenu> menu(inside.buildContextMenu(nullptr));
        QVERIFY(actionNamed(menu.get(), QStringLiteral("Read aloud")));
        // The body is shown as stored, and can be selected.
        auto* body = inside.findChild<QLabel*>(QStringLiteral("body"));
        QCOMPARE(body->text(), fields.msg.body);
        QVERIFY(body->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

        fields.showTime = true;
        UnifiedBubble last(fields, {}, 600);
        QVERIFY(last.findChild<QWidget*>(QStringLiteral("timeRow")));
        QCOMPARE(last.findChild<QWidget*>(QStringLiteral("deliveryMark"))->toolTip(), QStringLiteral("Delivered"));
        auto* readAloud = last.findChild<QAbstractButton*>(QStringLiteral("readAloud"));
        QVERIFY(readAloud);
        QVERIFY(!readAloud->isEnabled());

        fields.msg.direction = QStringLiteral("IN");
        UnifiedBubble incoming(fields, {}, 600);
        QVERIFY(!incoming.findChild<QWidget*>(QStringLiteral("deliveryMark")));
    }

    void picturesDecodeThenOpenThroughTheOpener()
    {
        QTemporaryDir dir(RecordingFileOpener::receivedFolderTemplate());
        const QString photo = dir.filePath(QStringLiteral("photo.png"));
        QImage image(800, 400, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(photo, "PNG"));
        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture at all");
        }
        RecordingFileOpener opener;
        MediaImageCache images;
        UnifiedBubble::Services services;
        services.opener = &opener;
        services.images = &images;

        UnifiedBubbleFields fields = textMessage(QStringLiteral("[Image]"));
        fields.msg.mediaType = QStringLiteral("image");
        fields.msg.mediaPath = photo;
        QSignalSpy ready(&images, &MediaImageCache::imageReady);
        {
            // While it decodes, the picture keeps its place.
            UnifiedBubble pending(fields, services, 600);
            QCOMPARE(pending.content(), MessageBubbleModel::Content::Picture);
            QCOMPARE(pending.contentWidget()->size(), QSize(260, 130));
        }
        QVERIFY(ready.wait(TestWait::timeoutMs));
        UnifiedBubble shown(fields, services, 600);
        QCOMPARE(shown.content(), MessageBubbleModel::Content::Picture);
        QCOMPARE(shown.contentWidget()->toolTip(), QStringLiteral("Click to open"));
        QTest::mouseClick(shown.contentWidget(), Qt::LeftButton);
        QCOMPARE(opener.launched(), QStringList { QFileInfo(photo).canonicalFilePath() });

        fields.msg.mediaPath = broken;
        QSignalSpy unavailable(&images, &MediaImageCache::imageUnavailable);
        {
            UnifiedBubble first(fields, services, 600);
        }
        QVERIFY(unavailable.wait(TestWait::timeoutMs));
        UnifiedBubble missing(fields, services, 600);
        QCOMPARE(missing.content(), MessageBubbleModel::Content::MissingMedia);
        QCOMPARE(missing.findChild<MediaBubble*>()->card().symbol(), QStringLiteral("photo"));
    }

    void documentCardOpensDocumentsButNotLaunchers()
    {
        QTemporaryDir dir;
        const QString launcher = dir.filePath(QStringLiteral("agenda.desktop"));
        {
            QFile file(launcher);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Desktop Entry]\nType=Application\nExec=sh\n");
        }
        RecordingFileOpener opener;
        UnifiedBubble::Services services;
        services.opener = &opener;
        UnifiedBubbleFields fields = textMessage(QStringLiteral("[Document] agenda"));
        fields.msg.mediaType = QStringLiteral("document");
        fields.msg.mediaPath = launcher;
        UnifiedBubble bubble(fields, services, 600);
        auto* card = bubble.findChild<MediaBubble*>();
        QVERIFY(card);
        QCOMPARE(card->titleText(), QStringLiteral("agenda"));
        QCOMPARE(card->actionButton()->text(), QStringLiteral("Open"));
        card->actionButton()->click();
        QVERIFY(opener.launched().isEmpty());

        // Without the file the card asks for the media again.
        QVERIFY(QFile::remove(launcher));
        UnifiedBubble gone(fields, services, 600);
        QSignalSpy download(&gone, &UnifiedBubble::downloadRequested);
        gone.findChild<MediaBubble*>()->actionButton()->click();
        QCOMPARE(download.count(), 1);
    }
};

PAVONET_TEST_CLASS(TestUnifiedBubble)
} // namespace TestUnifiedBubbleFile
#include "TestUnifiedBubble.moc"
