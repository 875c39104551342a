#include "inbox/thread/ReadAloudButton.h"

#include "speech/SpeechReader.h"
#include "ui/Icon.h"

ReadAloudButton::ReadAloudButton(SpeechReader* reader, QString id, std::function<QString()> text, QColor ink,
                                 int iconSize, QString help, QWidget* parent)
    : QToolButton(parent)
    , m_reader(reader)
    , m_id(std::move(id))
    , m_text(std::move(text))
    , m_ink(std::move(ink))
    , m_iconSize(iconSize)
    , m_help(std::move(help))
{
    setAutoRaise(true);
    setIconSize(QSize(iconSize, iconSize));
    setEnabled(reader != nullptr);
    if (reader) {
        connect(this, &QToolButton::clicked, reader, [this] {
            if (m_reader)
                m_reader->toggle(m_id, m_text ? m_text() : QString());
        });
        connect(reader, &SpeechReader::speakingIdChanged, this, &ReadAloudButton::refresh);
    }
    refresh();
}

QString ReadAloudButton::symbol() const
{
    return m_reader && m_reader->isSpeaking(m_id) ? QStringLiteral("stop.fill") : QStringLiteral("speaker.wave.2.fill");
}

void ReadAloudButton::refresh()
{
    const bool speaking = m_reader && m_reader->isSpeaking(m_id);
    setIcon(Icon::icon(symbol(), m_ink, m_iconSize));
    setToolTip(speaking ? QStringLiteral("Stop reading") : m_help);
}
