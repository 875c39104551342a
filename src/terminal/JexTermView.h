#pragma once

#include "terminal/JexTermHandle.h"

#include <QString>
#include <QWidget>

#include <optional>

class TerminalView;

// An embedded terminal with its own shell and no session or transcript, published through a handle so that its
// screen can type into it (the assistant hub's terminal panel). Every JexTermView starts a new shell; destroying it
// ends that shell.
class JexTermView final : public QWidget
{
    Q_OBJECT

public:
    using Handle = JexTermHandle;

    // `handle` must outlive the view; its `term` points at this view's terminal while the view lives.
    JexTermView(Handle* handle, const std::optional<QString>& currentDirectory,
                const std::optional<QString>& initialCommand, QWidget* parent = nullptr);

    TerminalView* terminalView() const { return m_view; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TerminalView* m_view;
};
