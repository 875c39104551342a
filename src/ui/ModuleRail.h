#pragma once

#include "ui/ThemeColor.h"

#include <QAbstractButton>
#include <QWidget>

class QVBoxLayout;

// One module button of a hub's rail: the symbol in a 36 px square, in the accent and on the accent at 14 % while it
// is the module shown, muted otherwise. Its name is the hover help.
class ModuleRailButton final : public QAbstractButton
{
    Q_OBJECT

public:
    ModuleRailButton(const QString& id, const QString& symbol, const QString& name, const ThemeColor& accent,
                     QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    ThemeColor m_accent;
};

// The narrow icon rail on the left of a hub: 56 px wide on the second panel colour, its buttons stacked from the top
// (12 px above and below, 6 px apart).
class ModuleRail final : public QWidget
{
    Q_OBJECT

public:
    explicit ModuleRail(QWidget* parent = nullptr);

    void addButton(ModuleRailButton* button);
    // Checks the button whose object name is `id`, unchecks the others.
    void setCurrent(const QString& id);
    QList<ModuleRailButton*> buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QList<ModuleRailButton*> m_buttons;
};
