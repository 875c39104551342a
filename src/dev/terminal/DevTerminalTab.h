#pragma once

#include <QWidget>

class DevButton;
class DevWorkspaceController;
class JexTerminalSession;
class JexTerminalSessionView;
class QHBoxLayout;
class ClampedText;
class QLabel;
class QStackedLayout;

// The Terminal tab: the selected project's shells as chips above the chosen shell's live terminal, with its folder
// and buttons to show the project folder and close the shell; while the project has no shell, a card that offers
// one and a few command hints. Shells of no listed project follow as chips marked as such, in both.
class DevTerminalTab final : public QWidget
{
    Q_OBJECT

public:
    explicit DevTerminalTab(DevWorkspaceController* controller, QWidget* parent = nullptr);

    QList<DevButton*> chips() const { return m_chips.buttons; }
    // The chips of stray shells on the card shown while the project has no shell.
    QList<DevButton*> strayChips() const { return m_strayChips.buttons; }
    DevButton* hostButton() const { return m_host; }
    JexTerminalSessionView* sessionView() const { return m_sessionView; }
    QWidget* summary() const { return m_summary; }
    DevButton* openShellButton() const { return m_openShell; }
    DevButton* closeButton() const { return m_close; }
    QString summaryTitle() const;
    QString folderLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A row of shell chips and the shells they stand for (ids, in order).
    struct ChipRow
    {
        QHBoxLayout* layout = nullptr;
        QList<DevButton*> buttons;
        QStringList sessions;
    };

    QWidget* makeHeader();
    QWidget* makeSummary();
    void refresh();
    void syncChips(ChipRow& row, const QList<JexTerminalSession*>& sessions);

    DevWorkspaceController* m_controller;
    QStackedLayout* m_stack;
    QWidget* m_live;
    ChipRow m_chips;
    DevButton* m_host;
    DevButton* m_folderButton;
    QLabel* m_folder;
    DevButton* m_close;
    JexTerminalSessionView* m_sessionView = nullptr;
    QWidget* m_summary;
    ClampedText* m_summaryTitle;
    QLabel* m_summaryFolder;
    QLabel* m_goal;
    DevButton* m_openShell;
    QWidget* m_strays;
    ChipRow m_strayChips;
};
