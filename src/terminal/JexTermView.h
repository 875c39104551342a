#pragma once

#include "terminal/JexTermHandle.h"

#include <QString>
#include <QWidget>

#include <optional>

class LocalProcessTerminal;
class TerminalView;

// An embedded terminal with no session or transcript, published through a handle so that its screen can type into it
// (the assistant hub's terminal panel). It shows a terminal someone else keeps, whose shell goes on after the view,
// or starts a shell of its own, which ends with the view.
class JexTermView final : public QWidget
{
    Q_OBJECT

public:
    using Handle = JexTermHandle;

    // Starts a shell of its own. `handle` must outlive the view; its `term` points at this view's terminal while the
    // view lives.
    JexTermView(Handle* handle, const std::optional<QString>& currentDirectory,
                const std::optional<QString>& initialCommand, QWidget* parent = nullptr);
    // Shows `terminal`, kept by someone else, and publishes it through `handle`.
    JexTermView(Handle* handle, LocalProcessTerminal* terminal, QWidget* parent = nullptr);

    TerminalView* terminalView() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setUp(Handle* handle);

    TerminalView* m_view;
};
