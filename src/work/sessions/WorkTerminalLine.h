#pragma once

#include <QWidget>

class WorkText;

// One line of the console's terminal summary in 12 px monospaced type, coloured by what it says (see
// WorkColors::terminalLineColor); at least 20 px high.
class WorkTerminalLine final : public QWidget
{
    Q_OBJECT

public:
    WorkTerminalLine(const QString& text, bool prompt, QWidget* parent = nullptr);

    QString text() const;
    QColor color() const;

private:
    WorkText* m_text;
    QColor m_color;
};
