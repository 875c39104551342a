#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

#include <functional>

class QLabel;

// The frame of every Settings card on a glass card of radius 14: a header (the symbol on a tinted tile, the title
// over the subtitle) and, when the card has content, a divider and the content inset 14 on the left and right. A
// card follows what it shows in place: the screen calls refresh() when its state may have changed, and only what
// differs changes, so the field the user types in, the focus and the scroll position stay.
class SettingsCard final : public QWidget
{
    Q_OBJECT

public:
    // Without content the card is its header alone. The card takes ownership of the content.
    SettingsCard(const QString& icon, const ThemeColor& tint, const QString& title, const QString& subtitle,
                 QWidget* content = nullptr, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QWidget* content() const { return m_content; }
    void setHead(const QString& icon, const ThemeColor& tint, const QString& title, const QString& subtitle);

    // Set by whoever built the content: brings it up to date with the state it shows.
    void setRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    void refresh();

private:
    class IconTile;

    IconTile* m_tile;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_content;
    std::function<void()> m_refresh;
};
