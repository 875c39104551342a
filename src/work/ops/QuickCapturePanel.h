#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QuickCapture;
class WorkText;

// The quick-capture panel: a borderless floating window above every other, 460 px wide, with the kind switch (Task
// or Note), one text field and a caption. Every opening starts empty on Task with the field focused; Return saves,
// Escape closes, and a save that failed keeps the text with the failure under it. It shows and hides with the
// capture's open state, and closes when another window takes the keyboard from it: the next opening then shows the
// text and kind it had.
class QuickCapturePanel final : public QWidget
{
    Q_OBJECT

public:
    explicit QuickCapturePanel(QuickCapture& capture, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QString caption() const;
    QString errorText() const;
    QAbstractButton* kindButton(const QString& kind) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void sync(bool open);
    void submit();

    QPointer<QuickCapture> m_capture;
    QLineEdit* m_field;
    WorkText* m_caption;
    WorkText* m_error;
    QAbstractButton* m_task;
    QAbstractButton* m_note;
    QString m_kind = QStringLiteral("task");
    bool m_wasActive = false;
    bool m_keepText = false;
};
