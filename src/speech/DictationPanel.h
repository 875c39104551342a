#pragma once

#include <QPointer>
#include <QWidget>

class DictationAnywhere;
class QVariantAnimation;
class Spinner;

// The floating status panel of system-wide dictation: a small frameless window at the top right of the screen that
// never takes the keyboard, so the dictated text lands where the user was typing. It draws the dictation's panel
// message and mode (an icon that pulses while listening, a spinner while busy) and shows and hides with it. Made on
// the first message; its place is fixed then, at 24 px from the right and 22 px from the top of the available area.
class DictationPanel final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 286;
    static constexpr int panelHeight = 56;

    explicit DictationPanel(DictationAnywhere& dictation, QWidget* parent = nullptr);

    // The message as drawn: at most two lines, shortened with an ellipsis, never a third line.
    QStringList messageLines() const { return m_lines; }
    bool spinnerShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QFont messageFont() const;

    QPointer<DictationAnywhere> m_dictation;
    QStringList m_lines;
    bool m_placed = false;
    QVariantAnimation* m_pulse;
    Spinner* m_spinner;
};
