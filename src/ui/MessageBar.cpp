#include "ui/MessageBar.h"

#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

MessageBar::MessageBar(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_dismiss(new QPushButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(6);
    row->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QorvTheme::warning(), 11, this), 0,
                   Qt::AlignTop);

    m_label->setFont(AppFont::ui(11));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Three lines at most: a long database message must not push the screen's content away.
    m_label->setMaximumHeight(QFontMetrics(m_label->font()).lineSpacing() * 3 + 2);
    row->addWidget(m_label, 1);

    m_dismiss->setFlat(true);
    m_dismiss->setIcon(
        Icon::icon(QStringLiteral("xmark"), QorvTheme::muted().resolve(QorvTheme::appearanceOf(this)), 12));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    row->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(m_dismiss, &QPushButton::clicked, this, &MessageBar::dismissRequested);

    setVisible(false);
}

QString MessageBar::text() const
{
    return m_label->text();
}

void MessageBar::setText(const QString& text)
{
    m_label->setText(text);
    m_label->setToolTip(text);
    setVisible(!text.isEmpty());
}

void MessageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, QorvTheme::warningFill().resolve(QorvTheme::appearanceOf(this)));
}
