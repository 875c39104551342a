#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ThreadAssistantController;

// The frame of the assistant's strips in a thread: a status icon that a busy bar replaces while a run loads, a title
// with a muted note beside it, a detail line, a Dismiss button, and the panel fill with a border line on the side
// that meets the message list. Each strip adds its own content and buttons and refreshes from its own state.
class ThreadAssistantPanel : public QWidget
{
    Q_OBJECT

public:
    // For tests.
    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    QToolButton* dismissButton() const { return m_dismiss; }

protected:
    enum class Border { Top, Bottom };
    // Where the border line runs and how tightly the frame's rows sit; the strips differ in both.
    struct Frame
    {
        Border border = Border::Top;
        int columnSpacing = 0;
        int headerSpacing = 0;
        int textSpacing = 0;
        int titleSpacing = -1; // -1: the style's
        // Of the icon and the Dismiss button in the header row.
        Qt::Alignment headerAlignment;
    };

    // The muted colour of notes and secondary buttons, and the accent of the status icons.
    struct Colors
    {
        QColor muted;
        QColor primary;
        QPalette mutedPalette;
    };

    ThreadAssistantPanel(ThreadAssistantController* assistant, const Frame& frame, QWidget* parent);

    static QPushButton* textButton(const QString& text, qreal size, QWidget* parent);

    // Closes the header row with the Dismiss button, after the strip's own header buttons (so focus reaches them
    // first), and puts the row into the column.
    void finishHeader(const QString& dismissToolTip);
    // Resolves the colours for the current appearance and mutes the note, the detail and the Dismiss icon.
    Colors applyColors();
    // While loading, the busy bar stands in for the icon and the title is set lighter.
    void showBusy(bool loading);
    void setStatusIcon(const char* symbol, const QColor& color, int size);

    void paintEvent(QPaintEvent* event) override;

    ThreadAssistantController* m_assistant;
    QVBoxLayout* m_column = nullptr;
    QHBoxLayout* m_header = nullptr;
    // The title row and the detail, beside the icon; a strip may add lines below them.
    QVBoxLayout* m_texts = nullptr;
    QLabel* m_icon = nullptr;
    QProgressBar* m_busy = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_detail = nullptr;
    QToolButton* m_dismiss = nullptr;

private:
    Border m_border;
    Qt::Alignment m_headerAlignment;
};
