#include "work/kit/WorkChipButton.h"

#include "TestRegistry.h"
#include "ui/AppFont.h"

#include <QImage>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace TestWorkChipButtonFile {
namespace {
QImage drawn(WorkChipButton& button, int width)
{
    button.resize(width, button.sizeHint().height());
    return button.grab().toImage();
}
} // namespace
} // namespace TestWorkChipButtonFile

class TestWorkChipButton final : public QObject
{
    Q_OBJECT

private slots:
    // At its own size a chip shows its whole text: drawn wider, the text area looks the same, with no ellipsis.
    void chipAtItsSizeShowsItsWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<bool>("bold");
        for (const QString& text : { u"Prepare Agent"_s, u"+ New Shell"_s, u"Open"_s, u"project-12 \u00B7 codex"_s }) {
            QTest::newRow(qPrintable(text + u" bold"_s)) << text << 11.5 << true;
            QTest::newRow(qPrintable(text + u" regular"_s)) << text << 11.5 << false;
            QTest::newRow(qPrintable(text + u" 10.8"_s)) << text << 10.8 << false;
        }
    }

    void chipAtItsSizeShowsItsWholeText()
    {
        QFETCH(QString, text);
        QFETCH(qreal, size);
        QFETCH(bool, bold);
        const WorkChipStyle style { AppFont::ui(size, bold ? QFont::DemiBold : QFont::Normal),
                                    Qt::black,
                                    Qt::white,
                                    std::nullopt,
                                    std::nullopt,
                                    {},
                                    28,
                                    9 };
        WorkChipButton button(text, style);
        const int width = button.sizeHint().width();
        const QRect textArea(style.paddingX, 0, width - 2 * style.paddingX, style.height);
        const QImage atSize = TestWorkChipButtonFile::drawn(button, width).copy(textArea);
        const QImage wider = TestWorkChipButtonFile::drawn(button, width + 40).copy(textArea);
        QCOMPARE(atSize, wider);
    }
};

PAVONET_TEST_CLASS(TestWorkChipButton)
#include "TestWorkChipButton.moc"
