#pragma once

#include "ui/ThemeColor.h"

#include <QAbstractButton>
#include <QFont>
#include <QMargins>

#include <optional>

// The plain-style button of the inbox screen: an optional symbol and an optional text side by side, padded, on an
// optional fill shaped as a capsule or a rounded rectangle. Chips, toggles, pills and the small action buttons of the
// bars are all this one button with other colours; every colour resolves for the appearance where it is drawn.
class InboxViewButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit InboxViewButton(const QString& text = {}, QWidget* parent = nullptr);

    // The symbol drawn before the text (see Icon), at its own pixel size; empty for none.
    void setSymbol(const QString& symbolName, qreal pixelSize);
    QString symbol() const { return m_symbol; }
    // A second symbol after the text (a menu's chevron); empty for none.
    void setTrailingSymbol(const QString& symbolName, qreal pixelSize);
    void setTextFont(const QFont& font);
    void setForeground(const ThemeColor& color, qreal opacity = 1.0);
    // The fill behind the content; none for a clear button.
    void setFill(const std::optional<ThemeColor>& color, qreal opacity = 1.0);
    bool hasFill() const { return m_fill.has_value(); }
    // Corner radius of the fill; a negative radius draws a capsule.
    void setRadius(qreal radius);
    void setPadding(const QMargins& padding);
    void setSpacing(int spacing);
    // A fixed frame the content is centred in, instead of the padded content's own size.
    void setFrameSize(const QSize& size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize contentSize() const;
    void changed();

    QString m_symbol;
    qreal m_symbolSize = 12;
    QString m_trailingSymbol;
    qreal m_trailingSymbolSize = 7;
    QFont m_font;
    ThemeColor m_foreground;
    qreal m_foregroundOpacity = 1.0;
    std::optional<ThemeColor> m_fill;
    qreal m_fillOpacity = 1.0;
    qreal m_radius = -1;
    QMargins m_padding;
    int m_spacing = 4;
    std::optional<QSize> m_frameSize;
};
