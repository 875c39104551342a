#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QuickCapture;
class WorkText;

// The quick-capture panel: a borderless floating window above every other, 460 px wide, with the kind switch (Task
// or Note), one text field and a caption. Every opening starts empty on Task with the field focused; Return saves,
// Escape closes, and a save that failed keeps the text with the failure under it; a saved capture says "Captured" for
// a moment where the panel was. It shows and hides with the capture's open state, and closes when another window
// takes the keyboard from it: the next opening then shows the text and kind it had.
class QuickCapturePanel final : public QWidget
{
    Q_OBJECT

public:
    explicit QuickCapturePanel(QuickCapture& capture, QWidget* parent = nullptr);
    ~QuickCapturePanel() override;

    QLineEdit* field() const { return m_field; }
    QString kind() const { return m_kind; }
    void setKind(const QString& kind);
    QString caption() const;
    QString errorText() const;
    QAbstractButton* kindButton(const QString& kind) const;
    // The short-lived sign that a capture was saved: "Captured" where the panel was, after it closed.
    QLabel* capturedSign() const { return m_captured.get(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void sync(bool open);
    void submit();
    void showCaptured();

    QPointer<QuickCapture> m_capture;
    QLineEdit* m_field;
    WorkText* m_caption;
    WorkText* m_error;
    QAbstractButton* m_task;
    QAbstractButton* m_note;
    QString m_kind = QStringLiteral("task");
    bool m_wasActive = false;
    bool m_keepText = false;
    // A window of its own: the panel's native window is destroyed at every close.
    std::unique_ptr<QLabel> m_captured;
};
