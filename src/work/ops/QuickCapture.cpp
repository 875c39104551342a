#include "work/ops/QuickCapture.h"

#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "platform/GlobalHotKeys.h"

namespace {
using namespace Qt::StringLiterals;
} // namespace

QuickCapture::QuickCapture(GlobalHotKeys& hotKeys, QObject* parent)
    : QObject(parent)
    , m_hotKeys(hotKeys)
{
    // Connected once, whatever happens to the registrations: a retried registration never adds a second toggle.
    connect(&m_hotKeys, &GlobalHotKeys::pressed, this, [this](int id) {
        if (id != hotKeyId)
            return;
        // The toggle runs on the next turn of the loop, after the key event has been handled.
        QMetaObject::invokeMethod(this, &QuickCapture::toggle, Qt::QueuedConnection);
    });
}

void QuickCapture::attach(LocalDB* db)
{
    m_db = db;
    if (hotKeyRegistered())
        return;
    if (m_hotKeys.registerHotKey(hotKeyId, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier))
        qInfo("QuickCapture.attach: registered (Ctrl+Alt+N)");
    else
        qWarning("QuickCapture.attach: Ctrl+Alt+N not registered: %s", qPrintable(m_hotKeys.errorString()));
}

bool QuickCapture::hotKeyRegistered() const
{
    return m_hotKeys.isRegistered(hotKeyId);
}

void QuickCapture::toggle()
{
    qInfo("QuickCapture.toggle: visible=%d", m_open ? 1 : 0);
    setOpen(!m_open);
}

void QuickCapture::close()
{
    setOpen(false);
}

void QuickCapture::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged(open);
}

Result<void> QuickCapture::save(const QString& text, const QString& kind)
{
    const QString title = text.trimmed();
    if (title.isEmpty()) {
        close();
        return {};
    }
    if (!m_db)
        return Failure { u"Saving the capture failed: the database is not open yet"_s };
    NewWorkItem item;
    item.module = u"ops"_s;
    item.kind = kind;
    item.title = title;
    item.status = u"open"_s;
    item.priority = u"normal"_s;
    item.owner = u"Remy"_s;
    item.source = u"quick-capture"_s;
    item.summary = u""_s;
    item.dueAt = u""_s;
    const Result<QString> stored
        = m_db->press(u"Saving the capture"_s, [&] { return WorkQueries(*m_db).insertWorkItem(item); });
    if (!stored.ok()) {
        qWarning("QuickCapture.save: %s", qPrintable(stored.error()));
        return Failure { stored.error() };
    }
    close();
    return {};
}

QPoint QuickCapture::panelOrigin(const QRect& available, const QSize& panel)
{
    const int x = available.x() + available.width() / 2 - panel.width() / 2;
    const int bottom = available.y() + qRound(available.height() * 0.38);
    return { x, bottom - panel.height() };
}
