#pragma once

#include "work/console/WorkSeeds.h"
#include "work/kit/WorkSelectableButton.h"

#include <QColor>

class WorkText;

// A context of the rail: an accent dot, its title over its subtitle (at most two lines), and its meta over its tag at
// the trailing edge; tinted in the accent while selected.
class WorkContextButton final : public WorkSelectableButton
{
    Q_OBJECT

public:
    WorkContextButton(const WorkContextSeed& context, const QColor& accent, QWidget* parent = nullptr);

    const WorkContextSeed& seed() const { return m_context; }
    void setSeed(const WorkContextSeed& context);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Its name, description and tooltip.
    void describe(const WorkContextSeed& context);

    WorkContextSeed m_context;
    QColor m_accent;
    WorkText* m_title;
    WorkText* m_subtitle;
    WorkText* m_meta;
    WorkText* m_tag;
};
