#pragma once

#include <QToolButton>

// The account menu's button: a filled circle with the user's initial; clicking it opens its menu.
class ProfileButton final : public QToolButton
{
    Q_OBJECT

public:
    explicit ProfileButton(QWidget* parent = nullptr);

    QString initial() const { return m_initial; }
    void setInitial(const QString& initial);

    QSize sizeHint() const override { return { 26, 24 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_initial;
};
