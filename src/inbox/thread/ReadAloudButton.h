#pragma once

#include <QPointer>
#include <QToolButton>

#include <functional>

class SpeechReader;

// A read-aloud toggle: reads its item (a message, a transcript, the thread) or stops it, and shows "stop.fill" while
// its own item is the one being read. The text is asked for only when pressed. Without a reader it is disabled.
class ReadAloudButton final : public QToolButton
{
    Q_OBJECT

public:
    ReadAloudButton(SpeechReader* reader, QString id, std::function<QString()> text, QColor ink, int iconSize,
                    QString help, QWidget* parent = nullptr);

    QString symbol() const;

private:
    void refresh();

    QPointer<SpeechReader> m_reader;
    QString m_id;
    std::function<QString()> m_text;
    const QColor m_ink;
    int m_iconSize;
    QString m_help;
};
