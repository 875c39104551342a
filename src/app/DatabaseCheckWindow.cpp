#include "app/DatabaseCheckWindow.h"

#include "ui/AppFont.h"
#include "ui/WrappingLabel.h"

#include <QProgressBar>
#include <QVBoxLayout>

namespace {
constexpr int windowWidth = 420;
} // namespace

DatabaseCheckWindow::DatabaseCheckWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog)
    , m_bar(new QProgressBar(this))
    , m_title(new WrappingLabel(QStringLiteral("Checking the database\u2026"), this))
    , m_detail(new WrappingLabel(QStringLiteral("Pavonet reads the database file before it opens it: it stopped "
                                                "without closing last time, or the file changed while Pavonet was "
                                                "not running. Changes saved beside it are read in once they are shown "
                                                "to belong to the file as it is now."),
                                 this))
{
    setWindowTitle(QStringLiteral("Pavonet"));
    setObjectName(QStringLiteral("databaseCheck"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_title->setFont(AppFont::ui(15, QFont::DemiBold));
    m_detail->setWordWrap(true);
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("Database checked"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addWidget(m_bar);
    setFixedWidth(windowWidth);
}

void DatabaseCheckWindow::setProgress(qint64 done, qint64 total)
{
    if (total <= 0)
        return;
    // A progress bar counts in int: large files are shown in thousandths.
    m_bar->setRange(0, 1000);
    m_bar->setValue(int(done * 1000 / total));
}

void DatabaseCheckWindow::setStage(const QString& title, const QString& detail)
{
    m_title->setText(title);
    m_detail->setText(detail);
    m_bar->setRange(0, 0);
}
