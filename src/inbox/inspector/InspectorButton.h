#pragma once

#include "ui/ThemeColor.h"

#include <QMargins>
#include <QPushButton>

// A button of the inspector and its add-deal sheet, drawn without the platform's bezel:
// - Plain: an optional symbol and the title in the foreground colour;
// - Capsule: white title on a filled capsule, the fill dimmed (muted at 35 %) while disabled;
// - Quiet: symbol and title centred on a soft rounded tile with a hairline edge, filling the width it gets.
class InspectorButton final : public QPushButton
{
    Q_OBJECT

public:
    enum class Look { Plain, Capsule, Quiet };

    InspectorButton(Look look, const QString& title, const QString& symbol, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setTextFont(const QFont& font);
    void setSymbolSize(qreal size);
    void setForeground(const ThemeColor& color);
    void setFill(const ThemeColor& color);
    void setPadding(const QMargins& padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal contentWidth() const;

    Look m_look;
    QString m_symbol;
    QFont m_textFont;
    qreal m_symbolSize = 11;
    ThemeColor m_foreground;
    ThemeColor m_fill;
    QMargins m_padding;
};
