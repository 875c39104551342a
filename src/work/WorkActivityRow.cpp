#include "work/WorkActivityRow.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "work/WorkText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int labelColumn = 74;
} // namespace

WorkActivityRow::WorkActivityRow(const QString& label, const QString& title, const QString& subtitle,
                                 const QColor& accent, QWidget* parent)
    : WorkBox(WorkPaint { .bottomRule = QorvTheme::border(), .bottomRuleOpacity = 0.6 }, parent)
    , m_label(new WorkText(label, AppFont::mono(10.5), QorvTheme::muted(), 0, this))
    , m_title(new WorkText(title, AppFont::ui(12.2, QFont::DemiBold), QorvTheme::foreground(), 1, this))
    , m_subtitle(new WorkText(subtitle, AppFont::ui(11), QorvTheme::muted(), 2, this))
    , m_accent(accent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    m_label->setFixedWidth(labelColumn);
    row->addWidget(m_label, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

void WorkActivityRow::setTexts(const QString& label, const QString& title, const QString& subtitle)
{
    m_label->setText(label);
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

QString WorkActivityRow::label() const
{
    return m_label->text();
}

QString WorkActivityRow::title() const
{
    return m_title->text();
}

QString WorkActivityRow::subtitle() const
{
    return m_subtitle->text();
}
