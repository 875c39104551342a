#include "inbox/ContactRowDelegate.h"

#include "db/InboxRows.h"
#include "ui/AvatarCache.h"
#include "ui/QorvTheme.h"

#include "TestRegistry.h"

#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolTip>
#include <QtTest>

namespace TestContactRowDelegateFile {
namespace {
using namespace Qt::StringLiterals;

ContactRow contact(const QString& id, int unread)
{
    ContactRow row;
    row.id = id;
    row.name = u"Ada"_s;
    row.platforms = { u"WHATSAPP"_s };
    row.snippet = u"See you tomorrow"_s;
    row.lastTs = 1710417600000;
    row.unread = unread;
    return row;
}

bool near(QRgb pixel, const QColor& color)
{
    return qAbs(qRed(pixel) - color.red()) < 10 && qAbs(qGreen(pixel) - color.green()) < 10
        && qAbs(qBlue(pixel) - color.blue()) < 10;
}
} // namespace

class TestContactRowDelegate final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_view = std::make_unique<QListView>();
        QorvTheme::forceAppearance(m_view.get(), Appearance::Light);
        m_model = std::make_unique<QStandardItemModel>();
        for (const ContactRow& row : { contact(u"ct:1"_s, 150), contact(u"ct:2"_s, 0) }) {
            auto* item = new QStandardItem;
            item->setData(QVariant::fromValue(row), ContactRowDelegate::ContactRowRole);
            m_model->appendRow(item);
        }
        m_view->setModel(m_model.get());
        m_delegate = new ContactRowDelegate(m_view.get(), &m_cache);
        m_view->setItemDelegate(m_delegate);
        m_view->resize(340, 300);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get(), TestWait::timeoutMs));
    }

    void cleanup() { m_view.reset(); }

    void contactRowsAreFixedHeight()
    {
        QCOMPARE(m_view->visualRect(m_model->index(0, 0)).height(), ContactRowDelegate::contactRowHeight);
        QCOMPARE(m_view->visualRect(m_model->index(1, 0)).top(), ContactRowDelegate::contactRowHeight);
    }

    void hoverButtonsReplaceTheUnreadBadge()
    {
        const QModelIndex unread = m_model->index(0, 0);
        const QColor primary = QorvTheme::primary().light();
        // Just inside the badge capsule's right end, on the second line.
        const QRect archive = m_delegate->archiveButtonRect(m_view->visualRect(unread));
        const QPoint badgeEnd(archive.right() - 2, archive.center().y());

        QCOMPARE(near(renderRow(unread, {}).pixel(badgeEnd), primary), true);
        QCOMPARE(near(renderRow(unread, QStyle::State_MouseOver).pixel(badgeEnd), primary), false);
        QCOMPARE(near(renderRow(m_model->index(1, 0), {}).pixel(badgeEnd), primary), false);
    }

    void selectedRowShowsTheSelectionBarWhetherHoveredOrNot()
    {
        const QModelIndex index = m_model->index(1, 0);
        const QRect rect = m_view->visualRect(index);
        const QPoint bar(6 + 1, rect.center().y());
        const QColor primary = QorvTheme::primary().light();
        QVERIFY(near(renderRow(index, QStyle::State_Selected).pixel(bar), primary));
        QVERIFY(near(renderRow(index, QStyle::State_Selected | QStyle::State_MouseOver).pixel(bar), primary));
        QVERIFY(!near(renderRow(index, QStyle::State_MouseOver).pixel(bar), primary));
    }

    void archiveButtonTakesTheClickWithoutSelecting()
    {
        QSignalSpy archive(m_delegate, &ContactRowDelegate::archiveRequested);
        QSignalSpy clicked(m_view.get(), &QListView::clicked);
        const QRect row = m_view->visualRect(m_model->index(1, 0));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_delegate->archiveButtonRect(row).center());
        QCOMPARE(archive.count(), 1);
        QCOMPARE(archive.at(0).at(0).toString(), u"ct:2"_s);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(m_view->selectionModel()->selectedIndexes().isEmpty());

        // A click elsewhere on the row selects it as usual.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, row.center() - QPoint(60, 0));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(archive.count(), 1);
    }

    void markReadIsOfferedOnlyWithUnreadMessages()
    {
        QSignalSpy markRead(m_delegate, &ContactRowDelegate::markReadRequested);
        const QRect unreadRow = m_view->visualRect(m_model->index(0, 0));
        const QRect readRow = m_view->visualRect(m_model->index(1, 0));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_delegate->markReadButtonRect(readRow).center());
        QCOMPARE(markRead.count(), 0);
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_delegate->markReadButtonRect(unreadRow).center());
        QCOMPARE(markRead.count(), 1);
        QCOMPARE(markRead.at(0).at(0).toString(), u"ct:1"_s);
        QVERIFY(m_view->selectionModel()->selectedIndexes().isEmpty());
    }

    void buttonTooltips_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("archiveButton");
        QTest::addColumn<QString>("tip");
        QTest::newRow("mark read with unread") << 0 << false << u"Mark read"_s;
        QTest::newRow("mark read without unread") << 1 << false << u"Already read"_s;
        QTest::newRow("archive") << 1 << true << u"Archive"_s;
    }

    void buttonTooltips()
    {
        QFETCH(int, row);
        QFETCH(bool, archiveButton);
        QFETCH(QString, tip);
        const QModelIndex index = m_model->index(row, 0);
        const QRect rect = m_view->visualRect(index);
        const QPoint at
            = (archiveButton ? m_delegate->archiveButtonRect(rect) : m_delegate->markReadButtonRect(rect)).center();
        QHelpEvent event(QEvent::ToolTip, at, m_view->viewport()->mapToGlobal(at));
        QStyleOptionViewItem option;
        option.initFrom(m_view->viewport());
        option.rect = rect;
        QVERIFY(m_delegate->helpEvent(&event, m_view.get(), option, index));
        QCOMPARE(QToolTip::text(), tip);
        QToolTip::hideText();
    }

private:
    QImage renderRow(const QModelIndex& index, QStyle::State state)
    {
        QImage image(m_view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(m_view->viewport());
        option.widget = m_view.get();
        option.rect = m_view->visualRect(index);
        option.state = QStyle::State_Enabled | state;
        m_delegate->paint(&painter, option, index);
        return image;
    }

    AvatarCache m_cache;
    std::unique_ptr<QListView> m_view;
    std::unique_ptr<QStandardItemModel> m_model;
    ContactRowDelegate* m_delegate = nullptr;
};

PAVONET_TEST_CLASS(TestContactRowDelegate)
} // namespace TestContactRowDelegateFile
#include "TestContactRowDelegate.moc"
