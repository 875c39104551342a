#pragma once

#include "app/NavItem.h"

#include <QAbstractButton>
#include <QKeySequence>

// One area tab of the top hub bar: the area's symbol and title, a capsule when selected, and the unread badge on the
// Inbox tab.
class NavTab final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit NavTab(NavItem item, QWidget* parent = nullptr);

    // Ctrl+Alt and the area's place among the tabs (1 to 6): terminals pass Ctrl+<digit> chords on to the
    // application, and neither a shell nor the developer workspace uses Ctrl+Alt+<digit>.
    static QKeySequence shortcut(NavItem item);

    NavItem item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Empty hides the badge.
    QString badgeText() const { return m_badgeText; }
    void setBadgeText(const QString& text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize badgeSize() const;

    NavItem m_item;
    bool m_selected = false;
    QString m_badgeText;
};
