#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// An inline notice that a failed action leaves behind: a warning symbol, the message (at most three lines, plain
// text) and a button to dismiss it. Hidden while its text is empty; the owner clears the text on dismissal.
class MessageBar final : public QWidget
{
    Q_OBJECT

public:
    explicit MessageBar(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QPushButton* dismissButton() const { return m_dismiss; }

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    QPushButton* m_dismiss;
};
