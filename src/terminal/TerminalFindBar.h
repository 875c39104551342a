#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// The terminal's find bar: a search field with previous and next, floating at the top right of the terminal. It
// only asks; the terminal view searches.
class TerminalFindBar final : public QWidget
{
    Q_OBJECT

public:
    explicit TerminalFindBar(QWidget* parent = nullptr);

    QString text() const;
    // Shows the bar with the field focused and its text selected.
    void open();
    void setFound(bool found);

signals:
    void searchRequested(const QString& text, bool backwards);
    // The text was edited: search afresh from the end of the output.
    void queryChanged(const QString& text);
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_field;
    QLabel* m_status;
};
