#include "hub/JexSectionHeader.h"

#include "ui/AppFont.h"
#include "ui/FocusOutline.h"
#include "ui/FocusRing.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
// The rounded search field with its magnifying glass.
class SearchBox final : public QWidget
{
public:
    explicit SearchBox(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(210, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        QColor stroke = QorvHairline::color(appearance);
        stroke.setAlphaF(stroke.alphaF() * 0.7);
        painter.setPen(QPen(stroke, 0.5));
        painter.setBrush(QorvTheme::panelSecondary().resolve(appearance));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    }
};

// The filled action button.
class ActionButton final : public QPushButton
{
public:
    ActionButton(const QString& title, const QString& icon, QWidget* parent)
        : QPushButton(title, parent)
    {
        setIcon(Icon::icon(icon, Qt::white, 12));
        setFont(AppFont::ui(12, QFont::DemiBold));
        setFixedHeight(30);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        // What the palette says is what is drawn: the title in white on the fill.
        QPalette white = palette();
        white.setColor(QPalette::ButtonText, Qt::white);
        setPalette(white);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = QorvTheme::primaryBtn().resolve(QorvTheme::appearanceOf(this));
        if (isDown())
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        FocusRing::paint(painter, this, QRectF(rect()), 8, fill);
        const QSize iconSize(12, 12);
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int contentWidth = iconSize.width() + 6 + textWidth;
        const int x = (width() - contentWidth) / 2;
        icon().paint(&painter, QRect(QPoint(x, (height() - iconSize.height()) / 2), iconSize));
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(QRect(x + iconSize.width() + 6, 0, textWidth + 2, height()), Qt::AlignVCenter, text());
    }

    QSize sizeHint() const override { return { 20 + 12 + 6 + fontMetrics().horizontalAdvance(text()), 30 }; }
};
} // namespace

JexSectionHeader::JexSectionHeader(const QString& title, const QString& searchPlaceholder, const QString& actionTitle,
                                   const QString& actionIcon, QWidget* parent)
    : QWidget(parent)
    , m_count(new TextLabel(QString(), AppFont::ui(12), TextLabel::Tone::Muted, this))
    , m_search(new QLineEdit)
    , m_action(new ActionButton(actionTitle, actionIcon, this))
{
    setFixedHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    row->addWidget(new TextLabel(title, AppFont::ui(16, QFont::DemiBold), TextLabel::Tone::Foreground, this));
    row->addWidget(m_count);
    row->addStretch(1);

    auto* box = new SearchBox(this);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(9, 0, 9, 0);
    boxRow->setSpacing(6);
    boxRow->addWidget(new SymbolLabel(QStringLiteral("magnifyingglass"), QorvTheme::muted(), 11, box));
    m_search->setParent(box);
    m_search->setFrame(false);
    m_search->setFont(AppFont::ui(12));
    m_search->setPlaceholderText(searchPlaceholder);
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    ThemeTint::seeThrough(m_search);
    boxRow->addWidget(m_search, 1);
    FocusOutline::around(m_search, box, 8);
    row->addWidget(box);
    row->addWidget(m_action);
    // The field joined the chain when it went into its box, after the button to its right.
    QWidget::setTabOrder(m_search, m_action);

    connect(m_search, &QLineEdit::textEdited, this, &JexSectionHeader::searchEdited);
    connect(m_action, &QPushButton::clicked, this, &JexSectionHeader::actionTriggered);
}

void JexSectionHeader::setCount(const QString& count)
{
    m_count->setText(count);
}

void JexSectionHeader::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
}
