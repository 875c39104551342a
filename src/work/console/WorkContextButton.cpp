#include "work/console/WorkContextButton.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/FocusRing.h"
#include "ui/QorvTheme.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

WorkContextButton::WorkContextButton(const WorkContextSeed& context, const QColor& accent, QWidget* parent)
    : WorkSelectableButton(parent)
    , m_context(context)
    , m_accent(accent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(8);
    auto* dot = new WorkBox(WorkPaint { .fill = ThemeColor::fixed(accent.rgb() & 0xFFFFFF), .radius = -1 }, this);
    dot->setFixedSize(8, 8);
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, 5, 0, 0);
    dotColumn->addWidget(dot);
    dotColumn->addStretch(1);
    row->addLayout(dotColumn);

    m_title = new WorkText(context.title, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 1, this);
    m_subtitle = new WorkText(context.subtitle, AppFont::ui(10.8), QorvTheme::muted(), 2, this);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    m_meta = new WorkText(context.meta, AppFont::ui(10), QorvTheme::muted(), 1, this);
    m_tag = new WorkText(context.tag, AppFont::ui(10), QorvTheme::muted(), 1, this);
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(3);
    trailing->addWidget(m_meta, 0, Qt::AlignRight);
    trailing->addWidget(m_tag, 0, Qt::AlignRight);
    trailing->addStretch(1);
    row->addLayout(trailing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    describe(context);
}

void WorkContextButton::describe(const WorkContextSeed& context)
{
    // The texts are labels inside the button: a screen reader hears them only as the button's own name, and the
    // pointer sees them whole, where the rail cuts the title to a line and the subtitle to two.
    setAccessibleName(context.title);
    setAccessibleDescription(context.subtitle);
    QString whole = OutsideText::line(context.title);
    if (!context.subtitle.isEmpty())
        whole += u'\n' + OutsideText::line(context.subtitle);
    setToolTip(OutsideText::tooltipLines(whole));
}

void WorkContextButton::setSeed(const WorkContextSeed& context)
{
    m_context = context;
    m_title->setText(context.title);
    m_subtitle->setText(context.subtitle);
    m_meta->setText(context.meta);
    m_tag->setText(context.tag);
    describe(context);
}

QSize WorkContextButton::sizeHint() const
{
    return layout()->sizeHint();
}

QSize WorkContextButton::minimumSizeHint() const
{
    return layout()->minimumSize();
}

bool WorkContextButton::hasHeightForWidth() const
{
    return layout()->hasHeightForWidth();
}

int WorkContextButton::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void WorkContextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isSelected()) {
        const ThemeColor accent = ThemeColor::fixed(m_accent.rgb() & 0xFFFFFF);
        WorkPaint { .fill = accent, .fillOpacity = 0.12, .stroke = accent, .strokeOpacity = 0.28, .radius = 8 }.paint(
            painter, rect(), this);
    }
    FocusRing::paint(painter, this, QRectF(rect()), 8);
}
