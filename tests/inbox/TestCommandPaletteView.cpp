#include "inbox/CommandPaletteView.h"

#include "TestRegistry.h"
#include "inbox/CommandPaletteModel.h"
#include "ui/GlassFrame.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace TestCommandPaletteViewFile {
namespace {
using namespace Qt::StringLiterals;

ContactRow contact(const QString& id, const QString& name)
{
    ContactRow row;
    row.id = id;
    row.name = name;
    row.platforms = { u"WHATSAPP"_s };
    return row;
}

struct Palette
{
    CommandPaletteModel model;
    CommandPaletteView view { &model };

    Palette()
    {
        model.setContacts({ contact(u"ct:1"_s, u"Ann"_s), contact(u"ct:2"_s, u"Bob"_s) });
        model.reset();
        view.resize(900, 700);
        view.show();
    }

    QLineEdit* field() const { return view.searchField(); }
};
} // namespace

class TestCommandPaletteView final : public QObject
{
    Q_OBJECT

private slots:
    void keysMoveTheHighlightAndRunIt()
    {
        Palette p;
        // Without a selection: two actions, then the contacts.
        QCOMPARE(p.view.rows().size(), 4);
        QCOMPARE(p.view.rows().at(2)->objectName(), u"c:ct:1"_s);
        QTRY_VERIFY(p.field()->hasFocus());

        QTest::keyClick(p.field(), Qt::Key_Up);
        QCOMPARE(p.model.highlightedIndex(), 0);
        QTest::keyClick(p.field(), Qt::Key_Down);
        QTest::keyClick(p.field(), Qt::Key_Down);
        QCOMPARE(p.model.highlightedIndex(), 2);
        QSignalSpy opened(&p.model, &CommandPaletteModel::openContactRequested);
        QTest::keyClick(p.field(), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.constFirst().at(0).toString(), u"ct:1"_s);

        // Typing narrows the rows and puts the highlight back on the first.
        QTest::keyClicks(p.field(), u"bo"_s);
        QCOMPARE(p.model.query(), u"bo"_s);
        QCOMPARE(p.view.rows().size(), 1);
        QCOMPARE(p.model.highlightedIndex(), 0);

        QSignalSpy closed(&p.model, &CommandPaletteModel::closeRequested);
        QTest::keyClick(p.field(), Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
    }

    void clicksRunARowOrCloseOnTheBackdrop()
    {
        Palette p;
        QSignalSpy actions(&p.model, &CommandPaletteModel::actionRequested);
        QSignalSpy opened(&p.model, &CommandPaletteModel::openContactRequested);
        QWidget* bob = p.view.rows().at(3);
        QTest::mouseClick(bob, Qt::LeftButton, {}, bob->rect().center());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.constFirst().at(0).toString(), u"ct:2"_s);
        QCOMPARE(p.model.highlightedIndex(), 3);

        QWidget* first = p.view.rows().at(0);
        QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.constFirst().at(0).value<PaletteAction>(), PaletteAction::toggleCRM);

        QSignalSpy closed(&p.model, &CommandPaletteModel::closeRequested);
        QVERIFY(!p.view.panel()->geometry().contains(QPoint(5, 5)));
        QTest::mouseClick(&p.view, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(closed.size(), 1);
        const QMargins shadow = GlassFrame::shadowMargins(GlassKind::Card);
        QCOMPARE(p.view.panel()->width(), CommandPaletteView::panelWidth + shadow.left() + shadow.right());
    }
};

PAVONET_TEST_CLASS(TestCommandPaletteView)
} // namespace TestCommandPaletteViewFile
#include "TestCommandPaletteView.moc"
