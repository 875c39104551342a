#include "inbox/ContactRowDelegate.h"

#include "base/RelTime.h"
#include "db/InboxRows.h"
#include "db/MessageRows.h"
#include "inbox/RowMarks.h"
#include "ui/AppFont.h"
#include "ui/AvatarCache.h"
#include "ui/ContactAvatar.h"
#include "ui/Icon.h"
#include "ui/PlatformBadge.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QtMath>

namespace {
// Outside the row's background, then inside it, left and right.
constexpr qreal outerInset = 6;
constexpr qreal innerInset = 9;
constexpr qreal cornerRadius = 7;
constexpr qreal hoverOpacity = 0.55;

constexpr qreal contactAvatarSize = 40;
constexpr qreal contactSpacing = 10;
constexpr qreal lineGap = 2;
constexpr qreal itemGap = 5;
constexpr qreal glyphFrameWidth = 12;
constexpr qreal glyphSize = 9.5;
constexpr qreal mutedMarkSize = 8.5;
constexpr qreal accountTagOpacity = 0.8;
constexpr qreal timeSpacerMin = 4;
constexpr qreal unreadPreviewOpacity = 0.75;
constexpr qreal selectionBarWidth = 3;
constexpr qreal selectionBarHeight = 22;
constexpr qreal selectionBarRadius = 2;

constexpr qreal badgeInsetX = 5;
constexpr qreal badgeInsetY = 0.5;

constexpr int buttonWidth = 22;
constexpr int buttonHeight = 20;
constexpr int buttonGap = 2;
constexpr qreal buttonSymbolSize = 11;
constexpr qreal disabledButtonOpacity = 0.4;

constexpr qreal hitAvatarSize = 30;
constexpr qreal hitSpacing = 9;
constexpr qreal hitInsetY = 5;
constexpr qreal hitLineGap = 1;
constexpr qreal hitBadgeSize = 12;

qreal textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Draws one line of text vertically centred in `line`, cut off at the end to fit, and returns the width it used.
qreal drawLine(QPainter& painter, const QRectF& line, const QString& text, const QFont& font, const QColor& color)
{
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, qMax<qreal>(0, line.width()));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return metrics.horizontalAdvance(shown);
}

QRectF backgroundRect(const QRect& rowRect)
{
    return QRectF(rowRect).adjusted(outerInset, 0, -outerInset, 0);
}

QRectF contentRect(const QRect& rowRect)
{
    return backgroundRect(rowRect).adjusted(innerInset, 0, -innerInset, 0);
}

bool isContact(const QModelIndex& index)
{
    return index.data(ContactRowDelegate::ContactRowRole).canConvert<ContactRow>();
}
} // namespace

ContactRowDelegate::ContactRowDelegate(QAbstractItemView* view, AvatarCache* cache)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_cache(cache)
{
    m_fonts.name = AppFont::ui(13, QFont::Medium);
    m_fonts.nameUnread = AppFont::ui(13, QFont::DemiBold);
    m_fonts.preview = AppFont::ui(12);
    m_fonts.time = AppFont::ui(10.5);
    m_fonts.timeUnread = AppFont::ui(10.5, QFont::Medium);
    m_fonts.accountTag = AppFont::ui(8, QFont::DemiBold);
    m_fonts.badge = AppFont::ui(9.5, QFont::Bold);
    m_fonts.hitName = AppFont::ui(12, QFont::Medium);
    m_fonts.hitTime = AppFont::ui(10);
    m_fonts.hitLine = AppFont::ui(11.5);

    if (view) {
        // Hover buttons and backgrounds need hover events on the viewport, whatever the style turns on.
        view->setMouseTracking(true);
        view->viewport()->setAttribute(Qt::WA_Hover);
        view->viewport()->installEventFilter(this);
    }
    if (m_cache) {
        connect(m_cache, &AvatarCache::imageReady, this, [this] {
            if (m_view)
                m_view->viewport()->update();
        });
    }
}

void ContactRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant contact = index.data(ContactRowRole);
    if (contact.canConvert<ContactRow>()) {
        paintContact(*painter, option, contact.value<ContactRow>(), index.data(AccountTagRole).toString());
        return;
    }
    const QVariant hit = index.data(MessageHitRole);
    if (hit.canConvert<MessageHit>()) {
        paintHit(*painter, option, hit.value<MessageHit>());
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

QSize ContactRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (isContact(index))
        return QSize(option.rect.width(), contactRowHeight);
    if (index.data(MessageHitRole).canConvert<MessageHit>()) {
        const qreal firstLine = qMax(QFontMetricsF(m_fonts.hitName).height(), hitBadgeSize);
        const qreal lines = firstLine + hitLineGap + QFontMetricsF(m_fonts.hitLine).height();
        return QSize(option.rect.width(), qCeil(qMax(hitAvatarSize, lines) + 2 * hitInsetY));
    }
    return QStyledItemDelegate::sizeHint(option, index);
}

qreal ContactRowDelegate::secondLineCenter(const QRect& rowRect) const
{
    const qreal first = QFontMetricsF(m_fonts.name).height();
    const qreal second = QFontMetricsF(m_fonts.preview).height();
    const qreal top = QRectF(rowRect).center().y() - (first + lineGap + second) / 2;
    return top + first + lineGap + second / 2;
}

QRect ContactRowDelegate::archiveButtonRect(const QRect& rowRect) const
{
    const QRectF content = contentRect(rowRect);
    const qreal center = secondLineCenter(rowRect);
    return QRect(qRound(content.right()) - buttonWidth, qRound(center - buttonHeight / 2.0), buttonWidth, buttonHeight);
}

QRect ContactRowDelegate::markReadButtonRect(const QRect& rowRect) const
{
    return archiveButtonRect(rowRect).translated(-(buttonWidth + buttonGap), 0);
}

void ContactRowDelegate::paintContact(QPainter& painter, const QStyleOptionViewItem& option, const ContactRow& contact,
                                      const QString& accountTag) const
{
    const Appearance appearance = QorvTheme::appearanceOf(option.widget);
    const QColor hover = QorvTheme::hover().resolve(appearance);
    const QColor foreground = QorvTheme::foreground().resolve(appearance);
    const QColor muted = QorvTheme::muted().resolve(appearance);
    const QColor primary = QorvTheme::primary().resolve(appearance);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovering = option.state.testFlag(QStyle::State_MouseOver);
    const bool unread = contact.unread >= 1;
    const QString channel = contact.platforms.value(0);

    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF background = backgroundRect(option.rect);
    if (selected || hovering) {
        QPainterPath shape;
        shape.addRoundedRect(background, cornerRadius, cornerRadius);
        painter.fillPath(shape, selected ? hover : withOpacity(hover, hoverOpacity));
    }
    if (selected) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(background.left(), background.center().y() - selectionBarHeight / 2,
                                  selectionBarWidth, selectionBarHeight),
                           selectionBarRadius, selectionBarRadius);
        painter.fillPath(bar, primary);
    }

    const QRectF content = contentRect(option.rect);
    const QRectF avatar(content.left(), content.center().y() - contactAvatarSize / 2, contactAvatarSize,
                        contactAvatarSize);
    ContactAvatar::paint(painter, avatar, AvatarContent { contact.name, contact.avatarPath, channel }, appearance,
                         m_cache);

    const qreal left = avatar.right() + contactSpacing;
    const qreal right = content.right();
    const qreal firstHeight = QFontMetricsF(m_fonts.name).height();
    const qreal secondHeight = QFontMetricsF(m_fonts.preview).height();
    const qreal top = content.center().y() - (firstHeight + lineGap + secondHeight) / 2;
    const QRectF first(left, top, right - left, firstHeight);
    const QRectF second(left, first.bottom() + lineGap, right - left, secondHeight);

    // First line: channel glyph, name, muted mark, account tag, then the time at the far end.
    const QString glyph
        = contact.isGroup ? QStringLiteral("person.2.fill") : PlatformStyle::listGlyph(contact.platforms);
    const QColor glyphColor = channel.isEmpty() ? muted : PlatformStyle::color(channel).resolve(appearance);
    Icon::paint(painter, QRectF(first.left(), first.top(), glyphFrameWidth, first.height()), glyph, glyphColor,
                glyphSize);

    const QString time = relTime(contact.lastTs);
    const QFont& timeFont = unread ? m_fonts.timeUnread : m_fonts.time;
    const qreal timeWidth = textWidth(timeFont, time);
    const qreal tagWidth = accountTag.isEmpty() ? 0 : textWidth(m_fonts.accountTag, accountTag);
    qreal nameRoom = right - (first.left() + glyphFrameWidth + itemGap) - itemGap - timeSpacerMin - itemGap - timeWidth;
    if (contact.isMuted)
        nameRoom -= itemGap + mutedMarkSize;
    if (!accountTag.isEmpty())
        nameRoom -= itemGap + tagWidth;
    qreal x = first.left() + glyphFrameWidth + itemGap;
    x += drawLine(painter, QRectF(x, first.top(), nameRoom, first.height()), contact.name,
                  unread ? m_fonts.nameUnread : m_fonts.name, foreground);
    if (contact.isMuted) {
        x += itemGap;
        Icon::paint(painter, QRectF(x, first.top(), mutedMarkSize, first.height()), QStringLiteral("bell.slash.fill"),
                    muted, mutedMarkSize);
        x += mutedMarkSize;
    }
    if (!accountTag.isEmpty()) {
        x += itemGap;
        drawLine(painter, QRectF(x, first.top(), tagWidth + 1, first.height()), accountTag, m_fonts.accountTag,
                 withOpacity(muted, accountTagOpacity));
    }
    painter.setFont(timeFont);
    painter.setPen(unread ? primary : muted);
    painter.drawText(QRectF(right - timeWidth - 1, first.top(), timeWidth + 1, first.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, time);

    // Second line: the preview, then the hover buttons or the unread badge at the far end.
    qreal trailing = 0;
    if (hovering) {
        trailing = 2 * buttonWidth + buttonGap;
        const QRect markRead = markReadButtonRect(option.rect);
        const QColor markReadColor = unread ? muted : withOpacity(muted, disabledButtonOpacity);
        Icon::paint(painter, markRead, RowMarks::markReadSymbol(contact.unread), markReadColor, buttonSymbolSize);
        Icon::paint(painter, archiveButtonRect(option.rect), QStringLiteral("archivebox"), muted, buttonSymbolSize);
    } else if (unread) {
        const QString count = RowMarks::unreadBadgeText(contact.unread);
        const QFontMetricsF metrics(m_fonts.badge);
        const QSizeF size(metrics.horizontalAdvance(count) + 2 * badgeInsetX, metrics.height() + 2 * badgeInsetY);
        const QRectF badge(right - size.width(), second.center().y() - size.height() / 2, size.width(), size.height());
        QPainterPath capsule;
        capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
        painter.fillPath(capsule, primary);
        painter.setFont(m_fonts.badge);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, count);
        trailing = size.width();
    }
    const qreal previewRoom = second.width() - (trailing > 0 ? trailing + 2 * itemGap : itemGap);
    drawLine(painter, QRectF(second.left(), second.top(), previewRoom, second.height()),
             RowMarks::preview(contact.snippet), m_fonts.preview,
             unread ? withOpacity(foreground, unreadPreviewOpacity) : muted);
    painter.restore();
}

void ContactRowDelegate::paintHit(QPainter& painter, const QStyleOptionViewItem& option, const MessageHit& hit) const
{
    const Appearance appearance = QorvTheme::appearanceOf(option.widget);
    const QColor foreground = QorvTheme::foreground().resolve(appearance);
    const QColor muted = QorvTheme::muted().resolve(appearance);

    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF background = backgroundRect(option.rect);
    if (option.state.testFlag(QStyle::State_MouseOver)) {
        QPainterPath shape;
        shape.addRoundedRect(background, cornerRadius, cornerRadius);
        painter.fillPath(shape, withOpacity(QorvTheme::hover().resolve(appearance), hoverOpacity));
    }
    const QRectF content = background.adjusted(innerInset, hitInsetY, -innerInset, -hitInsetY);
    const QRectF avatar(content.left(), content.center().y() - hitAvatarSize / 2, hitAvatarSize, hitAvatarSize);
    // No picture for a hit: the initial on its tile, with the hit's channel mark.
    ContactAvatar::paint(painter, avatar, AvatarContent { hit.contactName, QString(), hit.channel }, appearance,
                         nullptr);

    const qreal left = avatar.right() + hitSpacing;
    const qreal right = content.right();
    const qreal firstHeight = qMax(QFontMetricsF(m_fonts.hitName).height(), hitBadgeSize);
    const qreal secondHeight = QFontMetricsF(m_fonts.hitLine).height();
    const qreal top = content.center().y() - (firstHeight + hitLineGap + secondHeight) / 2;
    const QRectF first(left, top, right - left, firstHeight);

    const QString time = relTime(hit.ts);
    const qreal timeWidth = textWidth(m_fonts.hitTime, time);
    const qreal nameRoom = first.width() - itemGap - hitBadgeSize - itemGap - timeSpacerMin - itemGap - timeWidth;
    qreal x = left
        + drawLine(painter, QRectF(left, first.top(), nameRoom, first.height()), hit.contactName, m_fonts.hitName,
                   foreground);
    x += itemGap;
    paintBadge(painter, QPointF(x, first.center().y() - hitBadgeSize / 2), hit.channel, hitBadgeSize);
    painter.setFont(m_fonts.hitTime);
    painter.setPen(muted);
    painter.drawText(QRectF(right - timeWidth - 1, first.top(), timeWidth + 1, first.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, time);

    drawLine(painter, QRectF(left, first.bottom() + hitLineGap, right - left, secondHeight),
             RowMarks::messageHitLine(hit), m_fonts.hitLine, muted);
    painter.restore();
}

void ContactRowDelegate::paintBadge(QPainter& painter, const QPointF& topLeft, const QString& channel, qreal size) const
{
    // The badge is a widget of the design kit; one hidden instance per channel is rendered into the row.
    PlatformBadge* badge = m_badges.value(channel);
    if (!badge) {
        badge = new PlatformBadge(channel, size, m_view);
        badge->hide();
        m_badges.insert(channel, badge);
    }
    painter.save();
    painter.translate(topLeft);
    badge->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

bool ContactRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    if (handleButtonPress(event, option.rect, index))
        return true;
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ContactRowDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The view selects a row on the press, before any delegate hears of it; the buttons must see the press first.
    if (m_view && watched == m_view->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick)) {
        const QModelIndex index = m_view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid() && handleButtonPress(event, m_view->visualRect(index), index))
            return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

bool ContactRowDelegate::handleButtonPress(QEvent* event, const QRect& rowRect, const QModelIndex& index)
{
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
        || event->type() == QEvent::MouseButtonDblClick;
    if (!mouse || !isContact(index))
        return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton)
        return false;
    const QPoint position = press->position().toPoint();
    const bool onMarkRead = markReadButtonRect(rowRect).contains(position);
    const bool onArchive = archiveButtonRect(rowRect).contains(position);
    if (!onMarkRead && !onArchive)
        return false;
    // The buttons take the whole click, so the row under them is neither selected nor opened.
    if (event->type() == QEvent::MouseButtonRelease) {
        const ContactRow contact = index.data(ContactRowRole).value<ContactRow>();
        if (onArchive)
            emit archiveRequested(contact.id);
        else if (contact.unread >= 1)
            emit markReadRequested(contact.id);
    }
    return true;
}

bool ContactRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && isContact(index)) {
        QString tip;
        if (markReadButtonRect(option.rect).contains(event->pos()))
            tip = RowMarks::markReadTooltip(index.data(ContactRowRole).value<ContactRow>().unread);
        else if (archiveButtonRect(option.rect).contains(event->pos()))
            tip = tr("Archive");
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
