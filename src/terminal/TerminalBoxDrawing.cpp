#include "terminal/TerminalBoxDrawing.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace {
// The arms of U+2500-U+257F as left, up, right, down: 0 none, 1 light, 2 heavy, 3 double. "A" marks the arcs and "X"
// the diagonals, which are drawn apart.
constexpr std::array<const char*, 128> arms = {
    "1010", "2020", "0101", "0202", "1010", "2020", "0101", "0202", // 2500
    "1010", "2020", "0101", "0202", "0011", "0021", "0012", "0022", // 2508
    "1001", "2001", "1002", "2002", "0110", "0120", "0210", "0220", // 2510
    "1100", "2100", "1200", "2200", "0111", "0121", "0211", "0112", // 2518
    "0212", "0221", "0122", "0222", "1101", "2101", "1201", "1102", // 2520
    "1202", "2201", "2102", "2202", "1011", "2011", "1021", "2021", // 2528
    "1012", "2012", "1022", "2022", "1110", "2110", "1120", "2120", // 2530
    "1210", "2210", "1220", "2220", "1111", "2111", "1121", "2121", // 2538
    "1211", "1112", "1212", "2211", "1221", "2112", "1122", "2221", // 2540
    "2122", "2212", "1222", "2222", "1010", "2020", "0101", "0202", // 2548
    "3030", "0303", "0031", "0013", "0033", "3001", "1003", "3003", // 2550
    "0130", "0310", "0330", "3100", "1300", "3300", "0131", "0313", // 2558
    "0333", "3101", "1303", "3303", "3031", "1013", "3033", "3130", // 2560
    "1310", "3330", "3131", "1313", "3333", "A",    "A",    "A", // 2568
    "A",    "X",    "X",    "X",    "1000", "0100", "0010", "0001", // 2570
    "2000", "0200", "0020", "0002", "1020", "0102", "2010", "0201", // 2578
};

// Dashes per cell of the dashed lines; 0 for solid ones.
int dashes(char32_t ch)
{
    if (ch >= 0x2504 && ch <= 0x2507)
        return 3;
    if (ch >= 0x2508 && ch <= 0x250B)
        return 4;
    if (ch >= 0x254C && ch <= 0x254F)
        return 2;
    return 0;
}

enum Arm { Left = 0, Up = 1, Right = 2, Down = 3 };

// A line of thickness `t` centred on `c` covers [lo, hi).
int lo(int c, int t)
{
    return c - t / 2;
}

int hi(int c, int t)
{
    return c - t / 2 + t;
}

struct Cell
{
    QPainter& painter;
    QColor color;
    int x0, x1, y0, y1, cx, cy;
    int light, heavy, gap;

    int thickness(int weight) const { return weight == 2 ? heavy : light; }

    // A rectangle given along the arm's axis (a) and across it (b).
    void fill(bool horizontal, int a0, int a1, int b0, int b1) const
    {
        if (a1 <= a0 || b1 <= b0)
            return;
        if (horizontal)
            painter.fillRect(QRect(a0, b0, a1 - a0, b1 - b0), color);
        else
            painter.fillRect(QRect(b0, a0, b1 - b0, a1 - a0), color);
    }

    // The two arms on one axis (left and right, or up and down), joined to the arms across them at the centre.
    void axis(bool horizontal, int before, int after, int across1, int across2, int count) const
    {
        const int start = horizontal ? x0 : y0;
        const int end = horizontal ? x1 : y1;
        const int centre = horizontal ? cx : cy;
        const int middle = horizontal ? cy : cx;
        const int acrossSingle = qMax(across1 == 1 || across1 == 2 ? thickness(across1) : 0,
                                      across2 == 1 || across2 == 2 ? thickness(across2) : 0);
        const bool acrossDouble = across1 == 3 || across2 == 3;
        if (count > 0) {
            // A dashed line stands alone: its dashes are spread over the whole cell.
            const int weight = qMax(before, after);
            if (weight == 0)
                return;
            const int t = thickness(weight);
            const qreal step = qreal(end - start) / count;
            for (int i = 0; i < count; ++i) {
                const int from = start + int(std::round(i * step));
                const int to = start + int(std::round((i + 0.6) * step));
                fill(horizontal, from, qMax(from + 1, to), lo(middle, t), hi(middle, t));
            }
            return;
        }
        for (const bool first : { true, false }) {
            const int weight = first ? before : after;
            if (weight == 0)
                continue;
            if (weight != 3) {
                const int t = thickness(weight);
                int inner = 0;
                if (acrossSingle)
                    inner = first ? hi(centre, acrossSingle) : lo(centre, acrossSingle);
                else if (acrossDouble)
                    inner = first ? hi(centre - gap, light) : lo(centre + gap, light);
                else
                    inner = first ? hi(centre, t) : lo(centre, t);
                fill(horizontal, first ? start : inner, first ? inner : end, lo(middle, t), hi(middle, t));
                continue;
            }
            // A double arm: each of its lines turns into the double arm on its side, crosses a single line, or
            // reaches over to the far line of a double arm on the other side (an outer corner).
            for (const int side : { -1, 1 }) {
                const int across = side < 0 ? across1 : across2;
                int inner = 0;
                if (across == 3)
                    inner = first ? hi(centre - gap, light) : lo(centre + gap, light);
                else if (acrossSingle)
                    inner = first ? hi(centre, acrossSingle) : lo(centre, acrossSingle);
                else
                    inner = first ? hi(centre + gap, light) : lo(centre - gap, light);
                fill(horizontal, first ? start : inner, first ? inner : end, lo(middle + side * gap, light),
                     hi(middle + side * gap, light));
            }
        }
    }
};

void drawBlock(QPainter& painter, char32_t ch, const QRect& cell, const QColor& color)
{
    const int x0 = cell.left();
    const int y0 = cell.top();
    const int w = cell.width();
    const int h = cell.height();
    const auto rows = [&](int fromEighth, int toEighth) {
        const int top = y0 + int(std::round(h * fromEighth / 8.0));
        const int bottom = y0 + int(std::round(h * toEighth / 8.0));
        painter.fillRect(QRect(x0, top, w, bottom - top), color);
    };
    const auto cols = [&](int fromEighth, int toEighth) {
        const int left = x0 + int(std::round(w * fromEighth / 8.0));
        const int right = x0 + int(std::round(w * toEighth / 8.0));
        painter.fillRect(QRect(left, y0, right - left, h), color);
    };
    if (ch == 0x2580)
        return rows(0, 4);
    if (ch >= 0x2581 && ch <= 0x2588)
        return rows(8 - int(ch - 0x2580), 8);
    if (ch >= 0x2589 && ch <= 0x258F)
        return cols(0, 8 - int(ch - 0x2588));
    if (ch == 0x2590)
        return cols(4, 8);
    if (ch >= 0x2591 && ch <= 0x2593) {
        QColor shade = color;
        shade.setAlphaF(color.alphaF() * int(ch - 0x2590) / 4.0);
        painter.fillRect(cell, shade);
        return;
    }
    if (ch == 0x2594)
        return rows(0, 1);
    if (ch == 0x2595)
        return cols(7, 8);
    // Quadrants: upper left 1, upper right 2, lower left 4, lower right 8.
    static constexpr int quadrants[] = { 4, 8, 1, 1 | 4 | 8, 1 | 8, 1 | 2 | 4, 1 | 2 | 8, 2, 2 | 4, 2 | 4 | 8 };
    const int mask = quadrants[ch - 0x2596];
    const int midX = x0 + w / 2;
    const int midY = y0 + h / 2;
    if (mask & 1)
        painter.fillRect(QRect(x0, y0, midX - x0, midY - y0), color);
    if (mask & 2)
        painter.fillRect(QRect(midX, y0, x0 + w - midX, midY - y0), color);
    if (mask & 4)
        painter.fillRect(QRect(x0, midY, midX - x0, y0 + h - midY), color);
    if (mask & 8)
        painter.fillRect(QRect(midX, midY, x0 + w - midX, y0 + h - midY), color);
}
} // namespace

bool TerminalBoxDrawing::handles(char32_t ch)
{
    return ch >= 0x2500 && ch <= 0x259F;
}

void TerminalBoxDrawing::draw(QPainter& painter, char32_t ch, const QRect& cell, const QColor& color)
{
    if (!handles(ch) || cell.isEmpty())
        return;
    if (ch >= 0x2580) {
        drawBlock(painter, ch, cell, color);
        return;
    }
    const int light = qMax(1, int(std::round(qMin(cell.width(), cell.height()) / 10.0)));
    Cell box { painter,
               color,
               cell.left(),
               cell.left() + cell.width(),
               cell.top(),
               cell.top() + cell.height(),
               cell.left() + cell.width() / 2,
               cell.top() + cell.height() / 2,
               light,
               light * 2,
               light };
    const char* shape = arms[ch - 0x2500];
    if (shape[0] == 'A' || shape[0] == 'X') {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(color, light);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal cx = lo(box.cx, light) + light / 2.0;
        const qreal cy = lo(box.cy, light) + light / 2.0;
        if (shape[0] == 'X') {
            if (ch != 0x2572)
                painter.drawLine(QPointF(box.x1, box.y0), QPointF(box.x0, box.y1));
            if (ch != 0x2571)
                painter.drawLine(QPointF(box.x0, box.y0), QPointF(box.x1, box.y1));
        } else {
            // The arc turns from a vertical arm into a horizontal one.
            const bool down = ch == 0x256D || ch == 0x256E;
            const bool right = ch == 0x256D || ch == 0x2570;
            const qreal radius = qMin(cell.width(), cell.height()) / 2.0;
            const qreal verticalEnd = down ? box.y1 : box.y0;
            const qreal horizontalEnd = right ? box.x1 : box.x0;
            QPainterPath path(QPointF(cx, verticalEnd));
            path.lineTo(cx, cy + (down ? radius : -radius));
            path.quadTo(QPointF(cx, cy), QPointF(cx + (right ? radius : -radius), cy));
            path.lineTo(horizontalEnd, cy);
            painter.drawPath(path);
        }
        painter.restore();
        return;
    }
    const auto weight = [shape](Arm arm) { return shape[arm] - '0'; };
    const int count = dashes(ch);
    box.axis(true, weight(Left), weight(Right), weight(Up), weight(Down), count);
    box.axis(false, weight(Up), weight(Down), weight(Left), weight(Right), count);
}
