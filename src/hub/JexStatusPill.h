#pragma once

#include <QString>
#include <QWidget>

// The status pill of hub rows and agent cards: the text in the accent colour on a glass capsule, the same colour
// whatever the status says.
class JexStatusPill final : public QWidget
{
    Q_OBJECT

public:
    explicit JexStatusPill(const QString& text, QWidget* parent = nullptr);
};
