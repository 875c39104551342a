#pragma once

#include <QWidget>

// One labelled row inside a Settings card: the title (and a detail that wraps, when given and not empty) on the
// left taking the remaining width, the control at the trailing edge in at most 250 of width.
class SettingsRow final : public QWidget
{
    Q_OBJECT

public:
    SettingsRow(const QString& title, const QString& detail, QWidget* control, QWidget* parent = nullptr);

    static constexpr int controlMaxWidth = 250;
};
