#pragma once

#include <QObject>

class QAbstractButton;

// Makes a button take the second press of a double click as nothing. A list row's action button needs it: the first
// click changes the list (the decided row leaves it, the rows re-sort), so the second press would act on whichever
// row now lies under the pointer. Qt hands that press to widgets only as a double-click event.
class SingleClickFilter final : public QObject
{
public:
    // Installs a filter owned by `button`.
    static void install(QAbstractButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SingleClickFilter(QObject* parent);
};
