#pragma once

#include "base/CoalescedCall.h"

#include <QWidget>

class ChromiumBrowserController;
class DevButton;
class PillButton;
class Spinner;
class QLabel;

// The Browser tab's live picture: the newest frame fitted on black (its shape kept, centred), a status chip and a
// spinner while the browser starts, and while there is no frame, or the start failed or the page was lost (then with
// why, over the dimmed last frame), a notice with "Open Chromium". A click (the point
// where the button is released) goes to the page. It draws the controller's frame and keeps no copy.
class DevBrowserViewport final : public QWidget
{
    Q_OBJECT

public:
    DevBrowserViewport(ChromiumBrowserController* browser, QWidget* parent = nullptr);

    QString noticeTitle() const;
    QString noticeDetail() const;
    bool noticeShown() const;
    QString chipText() const;
    // The chip is as wide as its word needs.
    bool chipShowsItsWord() const;
    PillButton* openButton() const { return m_open; }
    bool spinnerShown() const;
    // Where the frame is drawn in this widget; empty without a frame.
    QRectF frameRect() const;

signals:
    // "Open Chromium" was pressed.
    void openRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();

    ChromiumBrowserController* m_browser;
    QWidget* m_notice;
    QLabel* m_noticeTitle;
    QLabel* m_noticeDetail;
    PillButton* m_open;
    // The viewport holds the keyboard for "Open Chromium" while a start it began keeps the button disabled.
    bool m_holdsOpenFocus = false;
    DevButton* m_chip;
    Spinner* m_spinner;
    // The browser reports each console line, request and frame: a burst of them is one redraw.
    CoalescedCall m_browserChanged { this, [this] { refresh(); } };
};
