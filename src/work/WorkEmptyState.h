#pragma once

#include <QColor>
#include <QWidget>

class WorkText;

// What a list of the console shows while it is empty, on a glass card: a tray symbol in the accent and the title,
// over a subtitle of at most three lines.
class WorkEmptyState final : public QWidget
{
    Q_OBJECT

public:
    WorkEmptyState(const QString& title, const QString& subtitle, const QColor& accent, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WorkText* m_title;
    WorkText* m_subtitle;
};
