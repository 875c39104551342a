#pragma once

#include <QPointer>
#include <QWidget>

class InboxViewButton;
class QVBoxLayout;

// The full-size panel the inbox's work console button opens over the inbox card: a header with its title and the way
// back to the inbox, a divider, and the developer work console filling the rest. The console view is handed in by
// its owner (setConsole); until one exists the area stays empty. The overlay keeps no state: closing it only asks.
class WorkConsoleOverlay final : public QWidget
{
    Q_OBJECT

public:
    explicit WorkConsoleOverlay(QWidget* parent = nullptr);

    // The header's "Inbox" button.
    InboxViewButton* closeButton() const { return m_close; }
    // Puts the console under the header, replacing (and deleting) the one before.
    void setConsole(QWidget* console);
    QWidget* console() const { return m_console; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    InboxViewButton* m_close;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_console;
};
