#pragma once

#include <QWidget>

class QVBoxLayout;

// A titled group of the console's inspector: the title in capitals, 10.5 px semibold and muted, 7 px above the
// content column.
class WorkSection final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkSection(const QString& title, QWidget* parent = nullptr);

    // The column the content goes into, without spacing.
    QVBoxLayout* content() const { return m_content; }

private:
    QVBoxLayout* m_content;
};
