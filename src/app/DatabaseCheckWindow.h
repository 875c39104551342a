#pragma once

#include <QWidget>

class QProgressBar;

// Shown at a start after a crash while the database file is checked against the changes saved beside it, before
// anything opens it: on a large file that reads it whole, which takes a while.
class DatabaseCheckWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit DatabaseCheckWindow(QWidget* parent = nullptr);

    // Pages read of how many; none known yet shows a bar that only says it is busy.
    void setProgress(qint64 done, qint64 total);

private:
    QProgressBar* m_bar;
};
