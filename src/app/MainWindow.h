#pragma once

#include <QWidget>

class ContentView;

// The main window ("main"): the root view, plus the keyboard shortcuts a desktop window offers.
class MainWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(ContentView* content, QWidget* parent = nullptr);

    ContentView* content() const { return m_content; }
    // Shows the window again when it was closed, and brings it to the front.
    void bringForward();

signals:
    void quitRequested();

private:
    ContentView* m_content;
};
