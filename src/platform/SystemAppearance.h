#pragma once

#include "platform/Appearance.h"

#include <QObject>
#include <QPalette>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusVariant;

// The desktop's light or dark preference. It is read from the desktop portal's "color-scheme" setting and followed
// as it changes; without a session bus, a portal or a preference, the palette that the platform theme gave the
// application decides. Every change is announced by `changed`; the application object passes it on to the theme.
//
// GUI thread. Nothing blocks: the portal is asked asynchronously, and the palette decides until it answers. Make it
// before anything replaces the application palette, since that palette is the fallback.
class SystemAppearance final : public QObject
{
    Q_OBJECT

public:
    explicit SystemAppearance(QObject* parent = nullptr);

    // Applies the palette's appearance at once, then asks the portal. Later calls do nothing.
    void start();
    Appearance appearance() const { return m_appearance; }

    // The portal's "color-scheme" value (1 dark, 2 light, 0 no preference; absent when unknown) wins; otherwise a
    // palette whose text is lighter than its window is dark.
    static Appearance decide(std::optional<uint> colorScheme, const QPalette& palette);

signals:
    void changed(Appearance appearance);

private slots:
    // QtDBus delivers signals only to slots named by signature, so this one cannot be a lambda.
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readSetting(const QString& method);
    void onReadFinished(QDBusPendingCallWatcher* watcher, const QString& method);
    void apply(std::optional<uint> colorScheme);

    QPalette m_platformPalette;
    Appearance m_appearance = Appearance::Light;
    bool m_applied = false;
    bool m_started = false;
};
