#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class SymbolLabel;

// A status row with a small action button, 38 high: a seal when connected, else an empty circle; the name over the
// last status (or the standing description while there is none), which wraps where it is long; the button filled while
// not connected.
class BridgeRow final : public QWidget
{
    Q_OBJECT

public:
    BridgeRow(const QString& name, const QString& sub, bool connected, const QString& detail, const QString& button,
              QWidget* parent = nullptr);

    // The row's state changes in place: its button stays, and with it the keyboard focus.
    void setState(const QString& sub, bool connected, const QString& detail, const QString& button);

    QPushButton* button() const { return m_button; }
    // The second line as shown.
    QString shownLine() const;

private:
    SymbolLabel* m_icon;
    QLabel* m_second;
    QPushButton* m_button;
    std::optional<bool> m_connected;
};
