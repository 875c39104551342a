#pragma once

#include <QWidget>

// A placeholder for a screen that is not built yet: the screen's symbol and title in the middle of the area.
class ComingSoon final : public QWidget
{
    Q_OBJECT

public:
    ComingSoon(const QString& title, const QString& icon, QWidget* parent = nullptr);
};
