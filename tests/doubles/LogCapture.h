#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the log lines written while it lives, so a test can check what was logged and that no secret was; puts
// the previous message handler back when it goes, even when a failed check returns early.
class LogCapture final
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { s_lines.append(message); });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return s_lines; }
    QString all() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};
