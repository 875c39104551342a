#include "dev/projects/DevProjectRowDelegate.h"

#include "base/OutsideText.h"
#include "dev/projects/DevProjectListModel.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace DevProjectRowPaint {
constexpr int rowGap = 4; // room between two rows, inside the row's height

const DevRailRow& railRow(const QModelIndex& index)
{
    return static_cast<const DevProjectListModel*>(index.model())->row(index.row());
}
} // namespace DevProjectRowPaint

using namespace DevProjectRowPaint;

QSize DevProjectRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool group = railRow(index).kind == DevRailRow::Kind::Group;
    return { option.rect.width(), group ? groupHeight : projectHeight };
}

void DevProjectRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DevRailRow& row = railRow(index);
    const Appearance appearance = QorvTheme::appearanceOf(option.widget);
    const QColor muted = QorvTheme::muted().resolve(appearance);
    const QColor primary = QorvTheme::primary().resolve(appearance);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(option.rect).adjusted(7, 0, -7, 0);
    if (row.kind == DevRailRow::Kind::Group) {
        const QRectF text = area.adjusted(6, 4, -6, 0);
        const QFont nameFont = AppFont::ui(9.2, QFont::DemiBold);
        const QFont countFont = AppFont::mono(9.5);
        const QString count = QString::number(row.terminals);
        // A long group name ends in an ellipsis before the count instead of running under it.
        const qreal nameWidth
            = std::max<qreal>(0, text.width() - QFontMetricsF(countFont).horizontalAdvance(count) - 6);
        painter->setPen(muted);
        painter->setFont(nameFont);
        painter->drawText(
            text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(nameFont).elidedText(OutsideText::line(row.group, 400).toUpper(), Qt::ElideRight, nameWidth));
        painter->setFont(countFont);
        painter->drawText(text, Qt::AlignRight | Qt::AlignVCenter, count);
        painter->restore();
        return;
    }

    const QRectF box = area.adjusted(0, rowGap / 2.0, 0, -rowGap / 2.0);
    if (row.selected) {
        QPainterPath path;
        path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter->fillPath(path, withOpacity(primary, 0.12));
        painter->setPen(QPen(withOpacity(primary, 0.25), 1));
        painter->drawPath(path);
    }
    const QRectF inner = box.adjusted(7, 6, -7, -6);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgb(row.dot));
    painter->drawEllipse(QRectF(inner.left(), inner.top() + 5, 7, 7));

    // The right column: host, then the project's terminal count.
    const QFont hostFont = AppFont::ui(9.4, QFont::Medium);
    const QFont countFont = AppFont::mono(9.6);
    const QString host = row.project.execHost == QStringLiteral("mac") ? QStringLiteral("mac") : QStringLiteral("srv");
    const qreal rightWidth = std::max(QFontMetricsF(hostFont).horizontalAdvance(host),
                                      QFontMetricsF(countFont).horizontalAdvance(QString::number(row.terminals)));
    const QRectF right(inner.right() - rightWidth, inner.top(), rightWidth, inner.height());
    painter->setPen(muted);
    painter->setFont(hostFont);
    painter->drawText(right, Qt::AlignRight | Qt::AlignTop, host);
    painter->setFont(countFont);
    painter->drawText(right, Qt::AlignRight | Qt::AlignBottom, QString::number(row.terminals));

    const qreal left = inner.left() + 7 + 7;
    const qreal textRight = right.left() - 7;
    const QFont nameFont = AppFont::ui(11.7, QFont::DemiBold);
    const QFont badgeFont = AppFont::ui(9.8, QFont::DemiBold);
    const QString badge
        = row.project.openAsks > 0 ? QString::number(row.project.openAsks) + QStringLiteral(" ask") : QString();
    const qreal badgeWidth = badge.isEmpty() ? 0 : QFontMetricsF(badgeFont).horizontalAdvance(badge) + 12;
    const qreal nameSpace = std::max<qreal>(0, textRight - left - (badge.isEmpty() ? 0 : badgeWidth + 4));
    const QFontMetricsF nameMetrics(nameFont);
    const QString name = nameMetrics.elidedText(OutsideText::line(row.title, 400), Qt::ElideRight, nameSpace);
    const qreal lineHeight = nameMetrics.height();
    painter->setFont(nameFont);
    painter->setPen(QorvTheme::foreground().resolve(appearance));
    painter->drawText(QRectF(left, inner.top(), nameSpace, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!badge.isEmpty()) {
        const QRectF pill(left + nameMetrics.horizontalAdvance(name) + 4, inner.top() + (lineHeight - 15) / 2,
                          badgeWidth, 15);
        QPainterPath path;
        path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter->fillPath(path, withOpacity(primary, 0.12));
        painter->setFont(badgeFont);
        painter->setPen(primary);
        painter->drawText(pill, Qt::AlignCenter, badge);
    }
    const QFont subFont = AppFont::ui(9.8);
    const QString sub = row.project.repoPath.isEmpty() ? row.project.goal : row.project.repoPath;
    painter->setFont(subFont);
    painter->setPen(muted);
    painter->drawText(
        QRectF(left, inner.top() + lineHeight + 1, textRight - left, QFontMetricsF(subFont).height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(subFont).elidedText(OutsideText::line(sub, 400).simplified(), Qt::ElideRight, textRight - left));
    painter->restore();
}
