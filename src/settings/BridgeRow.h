#pragma once

#include <QWidget>

class QPushButton;

// A one-line status row with a small action button, 38 high: a seal when connected, else an empty circle; the name
// over the last status (or the standing description while there is none); the button filled while not connected.
class BridgeRow final : public QWidget
{
    Q_OBJECT

public:
    BridgeRow(const QString& name, const QString& sub, bool connected, const QString& detail, const QString& button,
              QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }
    // The second line as shown.
    QString shownLine() const;

private:
    QString m_shownLine;
    QPushButton* m_button;
};
