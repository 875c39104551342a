#pragma once

#include <QAbstractButton>

// A button of the console that is drawn as the selected one of its row (a tab, a chip, a context) while its owner
// says so; pressing it does not select it by itself.
class WorkSelectableButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit WorkSelectableButton(QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

private:
    bool m_selected = false;
};
