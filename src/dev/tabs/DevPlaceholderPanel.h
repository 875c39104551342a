#pragma once

#include <QWidget>

// What a workspace tab, the inspector or a sheet shows while its own panel is not part of the application yet: one
// muted line naming it.
class DevPlaceholderPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevPlaceholderPanel(const QString& name, QWidget* parent = nullptr);
};
