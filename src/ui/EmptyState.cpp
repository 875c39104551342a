#include "ui/EmptyState.h"

#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/GlassFrame.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    m_text = new ClampedText(text, AppFont::ui(12), QorvTheme::muted(), 0, this);
    layout->addWidget(m_text);
}

EmptyState::EmptyState(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(4);
    m_title = new ClampedText(title, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 1, this);
    layout->addWidget(m_title);
    m_text = new ClampedText(text, AppFont::ui(11.5), QorvTheme::muted(), 0, this);
    layout->addWidget(m_text);
}

EmptyState::EmptyState(const QString& title, const QString& text, const QColor& accent, QWidget* parent)
    : QWidget(parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    auto* head = new QHBoxLayout;
    head->setSpacing(7);
    head->addWidget(new SymbolLabel(QStringLiteral("tray"), ThemeColor::fixed(accent.rgb() & 0xFFFFFF), 12, content));
    m_title = new ClampedText(title, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 0, content);
    m_title->setWholeWords(true);
    head->addWidget(m_title, 1);
    column->addLayout(head);
    m_text = new ClampedText(text, AppFont::ui(11.2), QorvTheme::muted(), 3, content);
    column->addWidget(m_text);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jexGlassCard(content, 8));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

QString EmptyState::title() const
{
    return m_title ? m_title->text() : QString();
}

QString EmptyState::text() const
{
    return m_text->text();
}

void EmptyState::setText(const QString& text)
{
    if (m_text->text() != text)
        m_text->setText(text);
}

QSize EmptyState::sizeHint() const
{
    // The height its texts need at the width it was given: the card's policy keeps it from growing past its size
    // hint, and the hint at the texts' preferred width cut the text of a narrow card after its second line.
    QSize hint = QWidget::sizeHint();
    if (const int height = width() > 0 ? heightForWidth(width()) : -1; height > 0)
        hint.setHeight(height);
    return hint;
}

void EmptyState::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}
