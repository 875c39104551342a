#pragma once

#include <QWidget>

class QProgressBar;
class WrappingLabel;

// Shown at a start while the database file is read before anything opens it: checked against the changes saved
// beside it after a crash, mapped when it changed while Pavonet was not running, or while what the user chose about
// those changes is done. On a large file that reads it whole, which takes a while.
class DatabaseCheckWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit DatabaseCheckWindow(QWidget* parent = nullptr);

    // Pages read of how many; none known yet shows a bar that only says it is busy.
    void setProgress(qint64 done, qint64 total);
    // What is being done now; the bar goes back to saying only that it is busy.
    void setStage(const QString& title, const QString& detail);

private:
    QProgressBar* m_bar;
    WrappingLabel* m_title;
    WrappingLabel* m_detail;
};
