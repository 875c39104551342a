#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;

// The first-run page the inbox shows while no account exists: a greeting, one tile per channel that can be
// connected, and the button that opens Settings, where accounts are added. It reads no store and keeps no state. A
// click on a tile opens the Settings section of the channels.
class WelcomeOnboarding final : public QWidget
{
    Q_OBJECT

public:
    // `channels`: channel codes, one tile each, in this order.
    explicit WelcomeOnboarding(const QStringList& channels = defaultChannels(), QWidget* parent = nullptr);

    QStringList channels() const { return m_channels; }

    // The channels the inbox offers, in the order the tiles show them.
    static QStringList defaultChannels();

    QAbstractButton* connectButton() const { return m_connect; }

signals:
    // The button was pressed; the page has already posted "qorv.openSettings", so observers must not post it again.
    void openSettingsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList m_channels;
    QAbstractButton* m_connect = nullptr;
};
