#include "ui/MessageBar.h"

#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {
// Between bars that lie one under the other.
constexpr int stackedGap = 6;
} // namespace

// Where bars lying over a layout go: the layout's item for them sets it, and a bar lays them out again when its text
// changes. Shared: the layout, and with it the item, goes before the bars when their widget is destroyed.
struct MessageBar::Place
{
    // The top of what follows the item in the layout, and the layout's width there.
    QRect rect;
    QList<QPointer<MessageBar>> bars;

    void lay() const
    {
        const int width = std::max(0, rect.width());
        int top = rect.top();
        for (MessageBar* bar : bars) {
            if (!bar || bar->isHidden())
                continue;
            const int fitted = bar->heightForWidth(width);
            const int height = fitted >= 0 ? fitted : bar->sizeHint().height();
            bar->setGeometry(rect.left(), top, width, height);
            bar->raise();
            top += height + stackedGap;
        }
    }
};

// An empty item: a box layout gives it neither room nor spacing, yet places it where the next item begins.
class MessageBar::PlaceItem final : public QLayoutItem
{
public:
    explicit PlaceItem(std::shared_ptr<Place> place)
        : m_place(std::move(place))
    {
    }

    const std::shared_ptr<Place>& place() const { return m_place; }

    QSize sizeHint() const override { return { 0, 0 }; }
    QSize minimumSize() const override { return { 0, 0 }; }
    QSize maximumSize() const override { return { QWIDGETSIZE_MAX, 0 }; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return true; }
    QRect geometry() const override { return m_place->rect; }
    void setGeometry(const QRect& rect) override
    {
        m_place->rect = rect;
        m_place->lay();
    }

private:
    std::shared_ptr<Place> m_place;
};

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

MessageBar::~MessageBar() = default;

QString MessageBar::text() const
{
    return m_label->text();
}

void MessageBar::setText(const QString& text)
{
    m_label->setText(text);
    m_label->setToolTip(text);
    setVisible(!text.isEmpty());
    if (m_place)
        m_place->lay();
}

void MessageBar::addLyingOver(QBoxLayout* layout)
{
    QWidget* host = layout->parentWidget();
    Q_ASSERT(host);
    if (parentWidget() != host) {
        setParent(host);
        setVisible(!text().isEmpty());
    }
    const int count = layout->count();
    auto* last = count > 0 ? dynamic_cast<PlaceItem*>(layout->itemAt(count - 1)) : nullptr;
    if (last) {
        m_place = last->place();
    } else {
        m_place = std::make_shared<Place>();
        layout->addItem(new PlaceItem(m_place));
    }
    m_place->bars.append(this);
    host->installEventFilter(this);
    // A shadow tells the bar from what it lies over, which shows around it.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
    m_place->lay();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event)
{
    // A widget made beside the bar after it would be drawn over it.
    if (m_place && watched == parentWidget() && event->type() == QEvent::ChildAdded && !isHidden())
        raise();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, QorvTheme::warningFill().resolve(QorvTheme::appearanceOf(this)));
}
