#pragma once

#include "ui/KeyedRows.h"
#include "work/console/WorkSeeds.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;
class WorkTerminalChatMessage;
class WorkText;

// The chat beside the console's terminal: the selected context's messages (or why there are none), a busy row while
// the assistant answers or its answer waits to be stored, the last error, and a one-line question field with its send
// button. It hands a trimmed, non-blank question on through sendRequested and keeps only what is typed, the question
// too until it is stored. Message rows are kept by message id.
class WorkTerminalChatPane final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkTerminalChatPane(const QColor& accent, QWidget* parent = nullptr);
    ~WorkTerminalChatPane() override;

    // `saving`: an answer among `chat` arrived but waits for the database, which another program is writing.
    void setState(const QList<WorkChatSeed>& chat, bool contextAvailable, bool busy,
                  const std::optional<QString>& errorText, bool saving = false);

    // A question can be sent: a context is there, nothing is being answered, and the field holds more than blanks.
    bool canSubmit() const;
    // Sends the trimmed question; the field keeps it until questionTaken() says it was stored.
    void submit();
    // The question sent was stored: the field is emptied for the next one.
    void questionTaken();

    QLineEdit* field() const { return m_field; }
    QAbstractButton* sendButton() const { return m_send; }
    // What the list shows: the empty state's title, or nothing while there are messages.
    QString emptyTitle() const;
    int messageRows() const;
    bool showsBusy() const;
    QString busyText() const;
    QString shownError() const;

signals:
    void sendRequested(const QString& question);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshSend();

    QColor m_accent;
    bool m_contextAvailable = false;
    bool m_busy = false;
    QVBoxLayout* m_list;
    QWidget* m_empty;
    WorkText* m_emptyTitle;
    WorkText* m_emptyMessage;
    QWidget* m_busyRow;
    WorkText* m_busyText = nullptr;
    QWidget* m_errorRow;
    WorkText* m_errorText;
    QLineEdit* m_field;
    QAbstractButton* m_send;
    std::unique_ptr<KeyedRows<WorkChatSeed, WorkTerminalChatMessage>> m_messages;
};
