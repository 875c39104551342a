#include "platform/SystemAppearance.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

namespace {
const char* const portalService = "org.freedesktop.portal.Desktop";
const char* const portalPath = "/org/freedesktop/portal/desktop";
const char* const settingsInterface = "org.freedesktop.portal.Settings";
const char* const appearanceGroup = "org.freedesktop.appearance";
const char* const colorSchemeKey = "color-scheme";

// Read wraps the value in one variant more than ReadOne does; unwrap whatever nesting arrives.
std::optional<uint> colorSchemeFrom(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return scheme;
}
} // namespace

SystemAppearance::SystemAppearance(QObject* parent)
    : QObject(parent)
    , m_platformPalette(QGuiApplication::palette())
{
}

Appearance SystemAppearance::decide(std::optional<uint> colorScheme, const QPalette& palette)
{
    if (colorScheme == 1u)
        return Appearance::Dark;
    if (colorScheme == 2u)
        return Appearance::Light;
    const int window = palette.color(QPalette::Active, QPalette::Window).lightness();
    const int text = palette.color(QPalette::Active, QPalette::WindowText).lightness();
    return text > window ? Appearance::Dark : Appearance::Light;
}

void SystemAppearance::start()
{
    if (m_started)
        return;
    m_started = true;
    apply(std::nullopt);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qInfo() << "SystemAppearance.start: no session bus; the palette decides light or dark";
        return;
    }
    // QtDBus looks the slot's argument types up by name, and QDBusVariant's name is known only once registered.
    qRegisterMetaType<QDBusVariant>("QDBusVariant");
    const bool following = bus.connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                       QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                                       SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    if (!following)
        qWarning() << "SystemAppearance.start: cannot follow the portal's setting changes";
    readSetting(QStringLiteral("ReadOne"));
}

void SystemAppearance::readSetting(const QString& method)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                         QString::fromLatin1(settingsInterface), method);
    message << QString::fromLatin1(appearanceGroup) << QString::fromLatin1(colorSchemeKey);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* finished) { onReadFinished(finished, method); });
}

void SystemAppearance::onReadFinished(QDBusPendingCallWatcher* watcher, const QString& method)
{
    watcher->deleteLater();
    const QDBusPendingReply<QVariant> reply = *watcher;
    if (reply.isError()) {
        // Portals before version 2 of the interface know only Read.
        if (method == QLatin1String("ReadOne") && reply.error().type() == QDBusError::UnknownMethod) {
            readSetting(QStringLiteral("Read"));
            return;
        }
        qInfo().noquote() << "SystemAppearance.read: no desktop portal answer (" + reply.error().message()
                + "); the palette decides light or dark";
        return;
    }
    apply(colorSchemeFrom(reply.value()));
}

void SystemAppearance::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != QLatin1String(appearanceGroup) || key != QLatin1String(colorSchemeKey))
        return;
    apply(colorSchemeFrom(value.variant()));
}

void SystemAppearance::apply(std::optional<uint> colorScheme)
{
    const Appearance appearance = decide(colorScheme, m_platformPalette);
    if (m_applied && appearance == m_appearance)
        return;
    m_applied = true;
    m_appearance = appearance;
    emit changed(appearance);
}
