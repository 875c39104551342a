#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <optional>

// How a chip or small button of the console's session strips looks: an optional dot or symbol before one line of
// text, in a rounded rectangle (radius 7) with a fill and an optional 1 px outline, colours with their opacity.
struct WorkChipStyle
{
    QFont font;
    QColor text;
    QColor fill;
    std::optional<QColor> stroke;
    std::optional<QColor> dot;
    QString symbol;
    int height = 28;
    int paddingX = 9;

    bool operator==(const WorkChipStyle&) const = default;
};

// A chip or small button drawn in a WorkChipStyle. A chip that does nothing lets clicks through.
class WorkChipButton final : public QAbstractButton
{
    Q_OBJECT

public:
    WorkChipButton(const QString& text, const WorkChipStyle& style, QWidget* parent = nullptr);

    const WorkChipStyle& chipStyle() const { return m_style; }
    void setChipStyle(const WorkChipStyle& style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WorkChipStyle m_style;
};
