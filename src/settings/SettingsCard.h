#pragma once

#include "ui/ThemeColor.h"

#include <QWidget>

class QLabel;

// The frame of every Settings card on a glass card of radius 14: a header (the symbol on a tinted tile, the title
// over the subtitle) and, when the card has content, a divider and the content inset 14 on the left and right.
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

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_content;
};
