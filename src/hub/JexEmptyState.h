#pragma once

#include <QString>
#include <QWidget>

// A muted explanatory text across the available width, without a card of its own.
class JexEmptyState final : public QWidget
{
    Q_OBJECT

public:
    explicit JexEmptyState(const QString& text, QWidget* parent = nullptr);
};
