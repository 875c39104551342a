#include "ui/Icon.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSet>

#include <iterator>

namespace {
const char* const iconFamily = "Material Icons";
const char* const iconFontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
const char* const fallbackLigature = "help_outline";

struct SymbolGlyph
{
    const char* symbol;
    const char* ligature;
};

// Every symbol name the screens use, with the closest Material Icons ligature. The font has one style, so filled
// and outlined symbol variants map to the same glyph where it has no outlined twin.
constexpr SymbolGlyph symbolTable[] = {
    { "antenna.radiowaves.left.and.right", "cell_tower" },
    { "app", "crop_square" },
    { "archivebox", "archive" },
    { "arrow.clockwise", "refresh" },
    { "arrow.triangle.2.circlepath", "sync" },
    { "arrow.triangle.branch", "alt_route" },
    { "arrow.up", "arrow_upward" },
    { "arrow.up.arrow.down", "swap_vert" },
    { "arrow.up.circle", "arrow_circle_up" },
    { "arrow.up.doc", "upload_file" },
    { "arrowshape.turn.up.right", "forward" },
    { "bell", "notifications_none" },
    { "bell.slash", "notifications_off" },
    { "bell.slash.fill", "notifications_off" },
    { "bolt.fill", "bolt" },
    { "bolt.viewfinder", "center_focus_strong" },
    { "book.closed", "book" },
    { "books.vertical", "library_books" },
    { "brain", "psychology" },
    { "briefcase.fill", "work" },
    { "bubble.left", "chat_bubble_outline" },
    { "bubble.left.and.bubble.right", "forum" },
    { "bubble.left.and.bubble.right.fill", "forum" },
    { "bubble.left.fill", "chat_bubble" },
    { "building.2", "apartment" },
    { "calendar", "calendar_today" },
    { "calendar.badge.checkmark", "event_available" },
    { "calendar.badge.clock", "event_repeat" },
    { "calendar.badge.exclamationmark", "event_busy" },
    { "calendar.badge.minus", "event_busy" },
    { "calendar.badge.plus", "insert_invitation" },
    { "camera", "photo_camera" },
    { "camera.fill", "photo_camera" },
    { "camera.viewfinder", "center_focus_weak" },
    { "chart.bar", "bar_chart" },
    { "checklist", "checklist" },
    { "checkmark", "check" },
    { "checkmark.circle", "check_circle_outline" },
    { "checkmark.circle.fill", "check_circle" },
    { "checkmark.seal", "verified" },
    { "checkmark.seal.fill", "verified" },
    { "checkmark.shield", "verified_user" },
    { "chevron.down", "expand_more" },
    { "chevron.right", "chevron_right" },
    { "chevron.up", "expand_less" },
    { "circle", "radio_button_unchecked" },
    { "circle.fill", "circle" },
    { "clock", "schedule" },
    { "cloud.fill", "cloud" },
    { "cpu", "memory" },
    { "cpu.fill", "memory" },
    { "desktopcomputer", "desktop_windows" },
    { "display", "monitor" },
    { "doc.badge.plus", "note_add" },
    { "doc.fill", "insert_drive_file" },
    { "doc.on.doc", "content_copy" },
    { "doc.text", "description" },
    { "doc.text.magnifyingglass", "find_in_page" },
    { "doc.viewfinder", "document_scanner" },
    { "dollarsign.circle", "monetization_on" },
    { "dot.radiowaves.left.and.right", "sensors" },
    { "ellipsis", "more_horiz" },
    { "envelope.fill", "email" },
    { "exclamationmark.shield.fill", "gpp_maybe" },
    { "exclamationmark.triangle", "warning_amber" },
    { "exclamationmark.triangle.fill", "warning" },
    { "externaldrive.badge.plus", "download_for_offline" },
    { "externaldrive.connected.to.line.below", "storage" },
    { "face.smiling", "emoji_emotions" },
    { "folder", "folder" },
    { "gearshape", "settings" },
    { "gearshape.fill", "settings" },
    { "globe", "language" },
    { "globe.badge.chevron.backward", "open_in_browser" },
    { "hourglass", "hourglass_empty" },
    { "house", "home" },
    { "icloud.slash", "cloud_off" },
    { "ladybug", "bug_report" },
    { "ladybug.fill", "bug_report" },
    { "lifepreserver", "support" },
    { "line.3.horizontal.decrease.circle", "filter_list" },
    { "link", "link" },
    { "link.circle.fill", "link" },
    { "list.bullet", "format_list_bulleted" },
    { "list.bullet.rectangle", "list_alt" },
    { "location", "near_me" },
    { "macwindow", "web_asset" },
    { "magnifyingglass", "search" },
    { "megaphone", "campaign" },
    { "message", "chat_bubble_outline" },
    { "message.badge.filled.fill", "mark_chat_unread" },
    { "message.fill", "mode_comment" },
    { "mic", "mic_none" },
    { "mic.fill", "mic" },
    { "network", "lan" },
    { "network.slash", "link_off" },
    { "note.text", "sticky_note_2" },
    { "number.square.fill", "tag" },
    { "paperplane", "send" },
    { "paperplane.circle.fill", "send" },
    { "paperplane.fill", "send" },
    { "pause.circle.fill", "pause_circle_filled" },
    { "person.2", "people_outline" },
    { "person.2.circle.fill", "supervised_user_circle" },
    { "person.2.fill", "people" },
    { "person.crop.circle", "account_circle" },
    { "person.crop.circle.badge.plus", "person_add" },
    { "person.crop.circle.badge.questionmark", "person_search" },
    { "person.crop.circle.fill.badge.checkmark", "how_to_reg" },
    { "person.crop.rectangle.badge.checkmark", "badge" },
    { "person.crop.rectangle.stack", "recent_actors" },
    { "phone.fill", "phone" },
    { "photo", "image" },
    { "play.circle.fill", "play_circle_filled" },
    { "play.fill", "play_arrow" },
    { "play.rectangle", "ondemand_video" },
    { "play.square.stack", "video_library" },
    { "plus", "add" },
    { "plus.circle.fill", "add_circle" },
    { "point.3.connected.trianglepath.dotted", "share" },
    { "power", "power_settings_new" },
    { "questionmark.bubble", "contact_support" },
    { "questionmark.circle", "help_outline" },
    { "record.circle", "radio_button_checked" },
    { "record.circle.fill", "fiber_manual_record" },
    { "rectangle.3.group", "dashboard" },
    { "scope", "gps_fixed" },
    { "server.rack", "dns" },
    { "sidebar.right", "view_sidebar" },
    { "sidebar.trailing", "view_sidebar" },
    { "slider.horizontal.3", "tune" },
    { "sparkles", "auto_awesome" },
    { "speaker.wave.2", "volume_up" },
    { "speaker.wave.2.fill", "volume_up" },
    { "square.and.arrow.down", "download" },
    { "square.and.pencil", "edit" },
    { "square.grid.2x2", "grid_view" },
    { "square.grid.2x2.fill", "grid_view" },
    { "square.stack.3d.up", "layers" },
    { "stop.circle", "stop_circle" },
    { "stop.fill", "stop" },
    { "target", "track_changes" },
    { "terminal", "terminal" },
    { "terminal.fill", "terminal" },
    { "text.alignleft", "format_align_left" },
    { "text.badge.plus", "post_add" },
    { "text.bubble", "chat" },
    { "text.bubble.fill", "chat" },
    { "text.cursor", "text_fields" },
    { "trash", "delete_outline" },
    { "tray", "inbox" },
    { "tray.2.fill", "all_inbox" },
    { "tray.and.arrow.down.fill", "move_to_inbox" },
    { "tray.and.arrow.up", "outbox" },
    { "tray.full", "inbox" },
    { "video.fill", "videocam" },
    { "wand.and.stars", "auto_fix_high" },
    { "wave.3.forward.circle.fill", "wifi_tethering" },
    { "waveform", "graphic_eq" },
    { "waveform.circle.fill", "graphic_eq" },
    { "waveform.path.ecg", "monitor_heart" },
    { "xmark", "close" },
    { "xmark.circle", "highlight_off" },
    { "xmark.circle.fill", "cancel" },
    { "xmark.seal", "gpp_bad" },
};

const QHash<QString, QString>& symbolMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> result;
        result.reserve(std::size(symbolTable));
        for (const SymbolGlyph& entry : symbolTable)
            result.insert(QString::fromLatin1(entry.symbol), QString::fromLatin1(entry.ligature));
        return result;
    }();
    return map;
}

// fontconfig normally knows the installed font; registering the file covers a system whose font cache does not.
void ensureFontLoaded()
{
    static const bool loaded = [] {
        const QString family = QString::fromLatin1(iconFamily);
        if (QFontDatabase::families().contains(family))
            return true;
        const QString file = QString::fromLatin1(iconFontFile);
        if (QFontDatabase::addApplicationFont(file) < 0) {
            qWarning().noquote() << "Icon.font: cannot load" << file << "- symbols will draw as text";
            return false;
        }
        return true;
    }();
    Q_UNUSED(loaded);
}

void warnUnknownOnce(const QString& symbolName)
{
    static QMutex mutex;
    static QSet<QString> warned;
    const QMutexLocker locker(&mutex);
    if (warned.contains(symbolName))
        return;
    warned.insert(symbolName);
    qWarning().noquote() << "Icon.glyph: unknown symbol" << symbolName;
}
} // namespace

QString Icon::glyph(const QString& symbolName)
{
    const auto it = symbolMap().constFind(symbolName);
    if (it != symbolMap().constEnd())
        return it.value();
    warnUnknownOnce(symbolName);
    return QString::fromLatin1(fallbackLigature);
}

bool Icon::isKnown(const QString& symbolName)
{
    return symbolMap().contains(symbolName);
}

QStringList Icon::knownSymbols()
{
    QStringList names;
    names.reserve(std::size(symbolTable));
    for (const SymbolGlyph& entry : symbolTable)
        names << QString::fromLatin1(entry.symbol);
    return names;
}

QFont Icon::font(qreal pixelSize)
{
    ensureFontLoaded();
    QFont font(QString::fromLatin1(iconFamily));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    // A ligature name drawn with letters of another family would be worse than nothing.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void Icon::paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color, qreal pixelSize,
                 Qt::Alignment alignment)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, int(alignment), glyph(symbolName));
    painter.restore();
}

QPixmap Icon::pixmap(const QString& symbolName, int pixelSize, const QColor& color, qreal devicePixelRatio)
{
    const int side = qMax(1, pixelSize);
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, side, side), symbolName, color, side);
    return pixmap;
}

QIcon Icon::icon(const QString& symbolName, const QColor& color, int pixelSize)
{
    QIcon icon;
    icon.addPixmap(pixmap(symbolName, pixelSize, color, 1.0));
    icon.addPixmap(pixmap(symbolName, pixelSize, color, 2.0));
    return icon;
}
