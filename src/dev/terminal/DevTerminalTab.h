#pragma once

#include <QWidget>

class DevButton;
class DevWorkspaceController;
class JexTerminalSessionView;
class QHBoxLayout;
class ClampedText;
class QLabel;
class QStackedLayout;

// The Terminal tab: the selected project's shells as chips above the chosen shell's live terminal, with its folder
// and buttons to show the project folder and close the shell; while the project has no shell, a card that offers
// one and a few command hints.
class DevTerminalTab final : public QWidget
{
    Q_OBJECT

public:
    explicit DevTerminalTab(DevWorkspaceController* controller, QWidget* parent = nullptr);

    QList<DevButton*> chips() const { return m_chips; }
    JexTerminalSessionView* sessionView() const { return m_sessionView; }
    QWidget* summary() const { return m_summary; }
    DevButton* openShellButton() const { return m_openShell; }
    DevButton* closeButton() const { return m_close; }
    QString summaryTitle() const;
    QString folderLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSummary();
    void refresh();

    DevWorkspaceController* m_controller;
    QStackedLayout* m_stack;
    QWidget* m_live;
    QHBoxLayout* m_chipRow;
    QList<DevButton*> m_chips;
    // The shells the chips stand for: ids, in order.
    QStringList m_chipSessions;
    DevButton* m_host;
    QLabel* m_folder;
    DevButton* m_close;
    JexTerminalSessionView* m_sessionView = nullptr;
    QWidget* m_summary;
    ClampedText* m_summaryTitle;
    QLabel* m_summaryFolder;
    QLabel* m_goal;
    DevButton* m_openShell;
};
