#include "inbox/CommandPaletteView.h"

#include "inbox/CommandPaletteModel.h"
#include "ui/AppFont.h"
#include "ui/ContactAvatar.h"
#include "ui/Divider.h"
#include "ui/GlassFrame.h"
#include "ui/PlatformBadge.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr qreal backdropOpacity = 0.28;
constexpr qreal highlightOpacity = 0.16;
constexpr qreal panelRadius = 14;

// One entry of the list: a contact (avatar, name, channel badge) or an action (symbol, title, "Action").
class PaletteRow final : public QWidget
{
public:
    PaletteRow(CommandPaletteModel* model, int row, AvatarCache* avatars, QWidget* parent)
        : QWidget(parent)
        , m_model(model)
        , m_row(row)
    {
        const QModelIndex index = model->index(row);
        setObjectName(index.data(CommandPaletteModel::IdentityRole).toString());
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 7, 10, 7);
        layout->setSpacing(10);
        const QString title = index.data(CommandPaletteModel::TitleRole).toString();
        const auto kind = CommandPaletteModel::ItemKind(index.data(CommandPaletteModel::KindRole).toInt());
        if (kind == CommandPaletteModel::ItemKind::contact) {
            const QString channel = index.data(CommandPaletteModel::ChannelRole).toString();
            auto* avatar = new ContactAvatar(title, 26, index.data(CommandPaletteModel::AvatarPathRole).toString(),
                                             channel, this);
            avatar->setAvatarCache(avatars);
            layout->addWidget(avatar);
            auto* name = new TextLabel(title, AppFont::ui(13), TextLabel::Tone::Foreground, this);
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            layout->addWidget(name, 1);
            if (!channel.isEmpty())
                layout->addWidget(new PlatformBadge(channel, 13, this));
        } else {
            auto* frame = new QWidget(this);
            frame->setFixedWidth(26);
            auto* frameLayout = new QHBoxLayout(frame);
            frameLayout->setContentsMargins(0, 0, 0, 0);
            frameLayout->addWidget(new SymbolLabel(index.data(CommandPaletteModel::SymbolRole).toString(),
                                                   QorvTheme::primary(), 13, frame),
                                   0, Qt::AlignCenter);
            layout->addWidget(frame);
            auto* name = new TextLabel(title, AppFont::ui(13), TextLabel::Tone::Foreground, this);
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            layout->addWidget(name, 1);
            layout->addWidget(new TextLabel(QStringLiteral("Action"), AppFont::ui(9.5, QFont::DemiBold),
                                            TextLabel::Tone::Muted, this));
        }
    }

    bool highlighted() const { return m_model->highlightedIndex() == m_row; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!highlighted())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = QorvTheme::primary().resolve(QorvTheme::appearanceOf(this));
        fill.setAlphaF(highlightOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_model->runRow(m_row);
    }

private:
    CommandPaletteModel* m_model;
    int m_row;
};
} // namespace

CommandPaletteView::CommandPaletteView(CommandPaletteModel* model, AvatarCache* avatars, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_avatars(avatars)
    , m_panel(nullptr)
    , m_field(new QLineEdit)
    , m_scroll(new QScrollArea)
    , m_listContent(new QWidget)
    , m_listLayout(new QVBoxLayout(m_listContent))
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(14, 12, 14, 12);
    searchRow->setSpacing(8);
    searchRow->addWidget(new SymbolLabel(QStringLiteral("magnifyingglass"), QorvTheme::muted(), 15, content));
    m_field->setParent(content);
    m_field->setFrame(false);
    m_field->setFont(AppFont::ui(15));
    m_field->setPlaceholderText(QStringLiteral("Jump to a conversation or run an action\u2026"));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    ThemeTint::seeThrough(m_field);
    m_field->installEventFilter(this);
    searchRow->addWidget(m_field, 1);
    column->addLayout(searchRow);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, content));

    m_listLayout->setContentsMargins(6, 6, 6, 6);
    m_listLayout->setSpacing(0);
    m_scroll->setParent(content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_listContent);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_listContent->setAutoFillBackground(false);
    column->addWidget(m_scroll);

    GlassFrame* card = jexGlassCard(content, panelRadius);
    card->setParent(this);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 10);
    shadow->setColor(QColor(0, 0, 0, int(0.3 * 255)));
    card->setGraphicsEffect(shadow);
    m_panel = card;

    connect(m_field, &QLineEdit::textEdited, m_model, &CommandPaletteModel::setQuery);
    connect(m_field, &QLineEdit::returnPressed, m_model, &CommandPaletteModel::runHighlighted);
    connect(m_model, &CommandPaletteModel::queryChanged, this, [this] {
        if (m_field->text() != m_model->query())
            m_field->setText(m_model->query());
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &CommandPaletteView::rebuild);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &CommandPaletteView::rebuild);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CommandPaletteView::rebuild);
    connect(m_model, &CommandPaletteModel::highlightedIndexChanged, this, &CommandPaletteView::highlight);
    m_field->setText(m_model->query());
    rebuild();
}

void CommandPaletteView::rebuild()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    while (QLayoutItem* item = m_listLayout->takeAt(0))
        delete item;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        auto* widget = new PaletteRow(m_model, row, m_avatars, m_listContent);
        m_listLayout->addWidget(widget);
        m_rows << widget;
    }
    m_listLayout->addStretch(1);
    // The list is as tall as its rows, up to its limit; an empty list leaves only its inset below the divider.
    m_listLayout->activate();
    const int rowsHeight = m_listLayout->sizeHint().height();
    m_scroll->setFixedHeight(std::min(rowsHeight, maxListHeight));
    placePanel();
    highlight();
}

void CommandPaletteView::highlight()
{
    for (QWidget* row : std::as_const(m_rows))
        row->update();
    const int index = m_model->highlightedIndex();
    if (index < 0 || index >= int(m_rows.size()))
        return;
    // The highlighted row is scrolled to the middle of the list.
    m_listContent->adjustSize();
    const QWidget* row = m_rows.at(index);
    const int centre = row->geometry().center().y();
    m_scroll->verticalScrollBar()->setValue(centre - m_scroll->viewport()->height() / 2);
}

void CommandPaletteView::placePanel()
{
    m_panel->adjustSize();
    const QMargins shadow = GlassFrame::shadowMargins(GlassKind::Card);
    const QSize size(panelWidth + shadow.left() + shadow.right(), m_panel->sizeHint().height());
    m_panel->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void CommandPaletteView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, int(backdropOpacity * 255)));
}

void CommandPaletteView::mousePressEvent(QMouseEvent* event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        m_model->close();
}

void CommandPaletteView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePanel();
}

void CommandPaletteView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_field->setFocus();
}

bool CommandPaletteView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Down:
                m_model->moveDown();
                return true;
            case Qt::Key_Up:
                m_model->moveUp();
                return true;
            case Qt::Key_Escape:
                m_model->close();
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
