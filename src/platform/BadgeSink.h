#pragma once

// The unread count on the application's launcher icon.
//
// Contract: called on the GUI thread, never blocks, and fails silently where the desktop shows no badge. A count of
// 1 or more is shown as a decimal number; 0 hides the badge.
class BadgeSink
{
public:
    virtual ~BadgeSink() = default;

    virtual void setCount(int count) = 0;
};
