#pragma once

#include <QWidget>

// The short guide above the channel cards while no account exists; not a card, and without actions.
class GettingStartedHint final : public QWidget
{
    Q_OBJECT

public:
    explicit GettingStartedHint(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
