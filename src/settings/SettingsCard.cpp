#include "settings/SettingsCard.h"

#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/GlassFrame.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// The card's symbol in its tint on the tint at 12 %, in a rounded square.
class SettingsCard::IconTile final : public QWidget
{
public:
    IconTile(const QString& icon, const ThemeColor& tint, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_tint(tint)
    {
        setFixedSize(36, 36);
    }

    void set(const QString& icon, const ThemeColor& tint)
    {
        if (icon == m_icon && tint == m_tint)
            return;
        m_icon = icon;
        m_tint = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tint = m_tint.resolve(QorvTheme::appearanceOf(this));
        QColor fill = tint;
        fill.setAlphaF(0.12f);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(tile, fill);
        Icon::paint(painter, QRectF(rect()), m_icon, tint, 16);
    }

private:
    QString m_icon;
    ThemeColor m_tint;
};

SettingsCard::SettingsCard(const QString& icon, const ThemeColor& tint, const QString& title, const QString& subtitle,
                           QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_tile(nullptr)
    , m_title(new TextLabel(title, AppFont::ui(14, QFont::DemiBold), TextLabel::Tone::Foreground))
    , m_subtitle(new TextLabel(subtitle, AppFont::ui(11.5), TextLabel::Tone::Muted))
    , m_content(content)
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    header->setSpacing(12);
    m_tile = new IconTile(icon, tint, inner);
    header->addWidget(m_tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(m_title);
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);

    if (m_content) {
        column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, inner));
        auto* body = new QHBoxLayout;
        body->setContentsMargins(14, 0, 14, 0);
        body->addWidget(m_content);
        column->addLayout(body);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(jexGlassCard(inner, 14));
}

QString SettingsCard::title() const
{
    return m_title->text();
}

QString SettingsCard::subtitle() const
{
    return m_subtitle->text();
}

void SettingsCard::setHead(const QString& icon, const ThemeColor& tint, const QString& title, const QString& subtitle)
{
    m_tile->set(icon, tint);
    if (m_title->text() != title)
        m_title->setText(title);
    if (m_subtitle->text() != subtitle)
        m_subtitle->setText(subtitle);
}

void SettingsCard::refresh()
{
    if (m_refresh)
        m_refresh();
}
