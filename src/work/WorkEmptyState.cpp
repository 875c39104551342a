#include "work/WorkEmptyState.h"

#include "ui/AppFont.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "work/WorkText.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

WorkEmptyState::WorkEmptyState(const QString& title, const QString& subtitle, const QColor& accent, QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    auto* head = new QHBoxLayout;
    head->setSpacing(7);
    head->addWidget(new SymbolLabel(QStringLiteral("tray"), ThemeColor::fixed(accent.rgb() & 0xFFFFFF), 12, content));
    m_title = new WorkText(title, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 0, content);
    m_title->setWholeWords(true);
    head->addWidget(m_title, 1);
    column->addLayout(head);
    m_subtitle = new WorkText(subtitle, AppFont::ui(11.2), QorvTheme::muted(), 3, content);
    column->addWidget(m_subtitle);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jexGlassCard(content, 8));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

QString WorkEmptyState::title() const
{
    return m_title->text();
}

QString WorkEmptyState::subtitle() const
{
    return m_subtitle->text();
}

QSize WorkEmptyState::sizeHint() const
{
    // The height its texts need at the width it was given: its policy keeps it from growing past its size hint, and
    // the hint at the texts' preferred width cut the subtitle of a narrow card after its second line.
    QSize hint = QWidget::sizeHint();
    if (const int height = width() > 0 ? heightForWidth(width()) : -1; height > 0)
        hint.setHeight(height);
    return hint;
}

void WorkEmptyState::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}
