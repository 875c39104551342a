#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QShortcut;
class QToolButton;
class ThreadPaneController;

// The strip at the bottom of the thread pane where a reply is written and sent. Two faces: the editor (send error
// banner, then the row of reply-channel menu, rewrite menu, the text field and one trailing control: Send, record a
// voice note or dictate) and, while a voice note records, the recording strip (time, Discard, Send voice note). All
// state is the pane controller's; the bar draws it and forwards the user's acts.
//
// Keys in the text field: Return sends (the inbox ignores blank text), Shift+Return or Alt+Return starts a new line,
// Ctrl+Return presses Send while it exists. The field grows from one line to five and scrolls beyond.
class ComposerBar final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxFieldLines = 5;
    static inline const QString placeholder = QStringLiteral("Message \u2014 Ctrl+\u21a9 to send");

    explicit ComposerBar(ThreadPaneController* controller, QWidget* parent = nullptr);

    QPlainTextEdit* field() const { return m_field; }
    // The field's height for a number of lines, within the one-to-five range.
    int fieldHeightFor(int lines) const;
    // Lines the field's text takes at its current width (wrapped lines counted).
    int fieldLineCount() const;

    // The controls, for the pane's tests and for focus handling.
    QWidget* editor() const { return m_editor; }
    QWidget* recordingStrip() const { return m_strip; }
    QWidget* errorBanner() const { return m_banner; }
    QLabel* errorText() const { return m_bannerText; }
    QToolButton* replyChannelButton() const { return m_channelButton; }
    QAbstractButton* sendButton() const { return m_send; }
    QToolButton* voiceNoteButton() const { return m_voiceNote; }
    QToolButton* dictateButton() const { return m_dictate; }
    QToolButton* rewriteButton() const { return m_rewrite; }
    QLabel* recordingLabel() const { return m_recordingText; }
    // The dictation status line above the composer row: its text and its one button (Cancel, Settings, Dismiss).
    QWidget* dictationStatus() const { return m_dictationStatus; }
    QLabel* dictationText() const { return m_dictationText; }
    QToolButton* dictationAction() const { return m_dictationAction; }
    QToolButton* discardButton() const { return m_discard; }
    QAbstractButton* sendVoiceButton() const { return m_sendVoice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildEditor();
    QWidget* buildStrip();
    void refresh();
    void refreshChannelMenu();
    void refreshIcons();
    void refreshRecordingTime();
    void refreshDictation();
    void refreshDictationTime();
    QString dictationTimeText() const;
    void showComposerText();
    void updateFieldHeight();
    void focusField();

    ThreadPaneController* m_controller;

    QWidget* m_editor = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerIcon = nullptr;
    QLabel* m_bannerText = nullptr;
    QToolButton* m_bannerClose = nullptr;
    QToolButton* m_channelButton = nullptr;
    QWidget* m_channelBadge = nullptr;
    QToolButton* m_rewrite = nullptr;
    QPlainTextEdit* m_field = nullptr;
    QAbstractButton* m_send = nullptr;
    QToolButton* m_voiceNote = nullptr;
    QToolButton* m_dictate = nullptr;
    QWidget* m_dictationStatus = nullptr;
    QLabel* m_dictationIcon = nullptr;
    QLabel* m_dictationText = nullptr;
    QToolButton* m_dictationAction = nullptr;
    QShortcut* m_sendShortcut = nullptr;

    QWidget* m_strip = nullptr;
    QLabel* m_waveform = nullptr;
    QLabel* m_recordingText = nullptr;
    QToolButton* m_discard = nullptr;
    QAbstractButton* m_sendVoice = nullptr;

    // The field is being filled from the controller: its change is not a user's edit.
    bool m_settingText = false;
};
