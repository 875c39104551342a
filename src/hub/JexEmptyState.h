#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// A muted explanatory text across the available width, without a card of its own.
class JexEmptyState final : public QWidget
{
    Q_OBJECT

public:
    explicit JexEmptyState(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);

private:
    QLabel* m_label;
};
