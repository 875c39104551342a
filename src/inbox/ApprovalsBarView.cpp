#include "inbox/ApprovalsBarView.h"

#include "base/OutsideText.h"
#include "inbox/ApprovalsBarModel.h"
#include "inbox/InboxViewButton.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/FocusChain.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// The system red of both appearances.
constexpr ThemeColor red = ThemeColor(0xFF453A, 0xFF3B30);
constexpr ThemeColor white = ThemeColor::fixed(0xFFFFFF);
constexpr qreal barFillOpacity = 0.06;
constexpr int maxTextLines = 2;

ThemeColor toneColor(ApprovalsBarModel::Tone tone)
{
    switch (tone) {
    case ApprovalsBarModel::Tone::danger:
        return red;
    case ApprovalsBarModel::Tone::muted:
        return QorvTheme::muted();
    case ApprovalsBarModel::Tone::primary:
        break;
    }
    return QorvTheme::primary();
}

// Text wrapped to the width it is given, at most a few lines, the last one cut with an ellipsis.
class LinesLabel final : public QWidget
{
public:
    LinesLabel(const QString& text, const QFont& font, const ThemeColor& color, int maxLines, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
        , m_color(color)
        , m_maxLines(maxLines)
    {
        setFont(font);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString text() const { return m_text; }

    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return int(std::ceil(lines(width).size() * QFontMetricsF(font()).lineSpacing()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(m_color.resolve(QorvTheme::appearanceOf(this)));
        const qreal lineSpacing = QFontMetricsF(font()).lineSpacing();
        qreal y = 0;
        for (const QString& line : lines(width())) {
            painter.drawText(QRectF(0, y, width(), lineSpacing), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineSpacing;
        }
    }

private:
    QStringList lines(int width) const
    {
        QStringList result;
        if (m_text.isEmpty() || width <= 0)
            return result;
        const QFontMetricsF metrics(font());
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (result.size() == m_maxLines - 1) {
                // The last line gets the rest of the text, elided.
                QString rest = m_text.mid(line.textStart());
                rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
                result << metrics.elidedText(rest, Qt::ElideRight, width);
                break;
            }
            result << m_text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return result;
    }

    QString m_text;
    ThemeColor m_color;
    int m_maxLines;
};
} // namespace

ApprovalsBarView::ApprovalsBarView(ApprovalsBarModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_scroll(new QScrollArea(this))
    , m_rowsWidget(new QWidget(m_scroll))
    , m_rowsLayout(new QVBoxLayout(m_rowsWidget))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the rows' buttons, and the list scrolls to the one it reaches.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The bar's own tint shows through the scroll area and its rows.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsWidget->setAutoFillBackground(false);
    m_scroll->setWidget(m_rowsWidget);
    layout->addWidget(m_scroll);
    layout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));

    connect(m_model, &QAbstractItemModel::modelReset, this, &ApprovalsBarView::rebuild);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ApprovalsBarView::rebuild);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ApprovalsBarView::rebuild);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ApprovalsBarView::rebuild);
    rebuild();
}

void ApprovalsBarView::rebuild()
{
    // The row and button that have the window's focus (a confirmation over the window may have it for now), to give
    // it back in the rows made again.
    const QWidget* focus = window()->focusWidget();
    const qsizetype focusedRow
        = std::find_if(m_rows.cbegin(), m_rows.cend(), [focus](const QWidget* row) { return row->isAncestorOf(focus); })
        - m_rows.cbegin();
    const QString focusedDraft = focusedRow < m_rows.size() ? m_rows.at(focusedRow)->objectName() : QString();
    const QString focusedButton = focusedRow < m_rows.size() ? focus->objectName() : QString();
    for (QWidget* row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    const int count = m_model->rowCount();
    for (int row = 0; row < count; ++row) {
        QWidget* widget = makeRow(row);
        m_rowsLayout->addWidget(widget);
        m_rows << widget;
    }
    // Tab reaches the rows under the top bar, where they show.
    FocusChain::keepInPlace(m_rowsWidget);
    setVisible(count > 0);
    fitHeight();
    if (!focusedDraft.isEmpty())
        giveFocusBack(focusedDraft, focusedButton, focusedRow);
}

void ApprovalsBarView::giveFocusBack(const QString& draft, const QString& button, qsizetype place)
{
    // A decision made from the keyboard took its row away, or left it with nothing to press while its draft is sent:
    // the focus goes to the row that took its place, not back to the first control of the window, many stops above
    // the list. A row drawn again for another change keeps it.
    const auto focusIn = [this, &button](QWidget* row) {
        QWidget* target = row->findChild<QWidget*>(button);
        if (!target || !target->isEnabled())
            target = row->findChild<InboxViewButton*>();
        if (!target || !target->isEnabled())
            return false;
        // A row added to the shown bar shows on the next turn of the loop; a hidden control would not get the focus
        // back when a confirmation over the window closes.
        row->show();
        m_scroll->ensureWidgetVisible(target);
        target->setFocus(Qt::OtherFocusReason);
        return true;
    };
    const auto own = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                  [&draft](const QWidget* row) { return row->objectName() == draft; });
    if (own != m_rows.cend() && focusIn(*own))
        return;
    // The row now in its place or the next one that can be pressed; at the end of the list, the one above.
    const qsizetype start = std::min(place, m_rows.size());
    for (qsizetype i = start; i < m_rows.size(); ++i) {
        if (focusIn(m_rows.at(i)))
            return;
    }
    for (qsizetype i = start - 1; i >= 0; --i) {
        if (focusIn(m_rows.at(i)))
            return;
    }
    // Nothing is left to press: the focus goes on to what follows the bar.
    for (QWidget* at = nextInFocusChain(); at != this && !at->isWindow(); at = at->nextInFocusChain()) {
        if (!isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus) && at->isEnabled() && at->isVisibleTo(window())) {
            at->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

int ApprovalsBarView::maximumRowsHeight() const
{
    // Three and a half rows of a two-line draft: the half row shows that more follow.
    const qreal row = 8 + 8 + QFontMetricsF(AppFont::ui(11.5, QFont::DemiBold)).lineSpacing() + 1
        + maxTextLines * QFontMetricsF(AppFont::ui(11.5)).lineSpacing();
    return int(std::ceil(3.5 * row));
}

void ApprovalsBarView::fitHeight()
{
    const int width = m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : this->width();
    const int content = m_rowsLayout->hasHeightForWidth() ? m_rowsLayout->totalHeightForWidth(width)
                                                          : m_rowsLayout->totalSizeHint().height();
    m_scroll->setFixedHeight(std::min(content, maximumRowsHeight()));
}

void ApprovalsBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

QWidget* ApprovalsBarView::makeRow(int row)
{
    const QModelIndex index = m_model->index(row);
    const PendingDraft draft = m_model->draft(row);
    const auto tone = ApprovalsBarModel::Tone(index.data(ApprovalsBarModel::ToneRole).toInt());

    auto* widget = new QWidget(m_rowsWidget);
    widget->setObjectName(QStringLiteral("draft:") + draft.id);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(10);

    layout->addWidget(new SymbolLabel(index.data(ApprovalsBarModel::IconRole).toString(), toneColor(tone), 12, widget));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new LinesLabel(index.data(ApprovalsBarModel::TitleRole).toString(),
                                 AppFont::ui(11.5, QFont::DemiBold), QorvTheme::foreground(), 1, widget);
    title->setObjectName(QStringLiteral("titleLine"));
    texts->addWidget(title);
    auto* body = new LinesLabel(OutsideText::shown(index.data(ApprovalsBarModel::BodyRole).toString()),
                                AppFont::ui(11.5), QorvTheme::muted(), maxTextLines, widget);
    body->setObjectName(QStringLiteral("body"));
    texts->addWidget(body);
    if (index.data(ApprovalsBarModel::IsFailedRole).toBool()) {
        auto* reason = new LinesLabel(index.data(ApprovalsBarModel::FailureReasonRole).toString(), AppFont::ui(10.5),
                                      red, maxTextLines, widget);
        reason->setObjectName(QStringLiteral("failureReason"));
        texts->addWidget(reason);
    }
    layout->addLayout(texts, 1);
    layout->addSpacing(8);

    const QString primary = index.data(ApprovalsBarModel::PrimaryButtonRole).toString();
    if (!primary.isEmpty()) {
        auto* button = new InboxViewButton(primary, widget);
        button->setObjectName(QStringLiteral("primaryButton"));
        // A screen reader takes the "&" of "Approve & Send" for a mnemonic marker and drops it from the name.
        button->setAccessibleName(primary);
        button->setTextFont(AppFont::ui(11, QFont::Medium));
        button->setForeground(white);
        button->setPadding(QMargins(11, 5, 11, 5));
        button->setFill(index.data(ApprovalsBarModel::IsFailedRole).toBool() ? red : QorvTheme::primaryBtn());
        connect(button, &InboxViewButton::clicked, this, [this, draft] { emit confirmRequested(draft); });
        layout->addWidget(button);
    } else {
        auto* status = new TextLabel(index.data(ApprovalsBarModel::StatusLabelRole).toString(),
                                     AppFont::ui(10.5, QFont::Medium), TextLabel::Tone::Muted, widget);
        status->setObjectName(QStringLiteral("statusLabel"));
        layout->addWidget(status);
    }
    if (index.data(ApprovalsBarModel::CanDiscardRole).toBool()) {
        auto* discard = new InboxViewButton(QStringLiteral("Discard"), widget);
        discard->setObjectName(QStringLiteral("discardButton"));
        discard->setTextFont(AppFont::ui(11));
        discard->setForeground(QorvTheme::muted());
        connect(discard, &InboxViewButton::clicked, this, [this, draft] { emit discardRequested(draft); });
        layout->addWidget(discard);
    }
    return widget;
}

void ApprovalsBarView::paintEvent(QPaintEvent*)
{
    QColor fill = QorvTheme::primary().resolve(QorvTheme::appearanceOf(this));
    fill.setAlphaF(barFillOpacity);
    QPainter(this).fillRect(rect(), fill);
}
