#include "dev/kit/DevCardKit.h"

#include "base/OutsideText.h"
#include "dev/kit/DevSurface.h"
#include "dev/tabs/DevTeamTab.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A dot that sits `down` px below the top of its row.
QWidget* loweredDot(ThemeColor color, int size, int down, QWidget* parent, qreal opacity = 1.0)
{
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, down, 0, 0);
    column->setSpacing(0);
    column->addWidget(DevCardKit::dot(color, size, holder, opacity));
    column->addStretch(1);
    holder->setFixedWidth(size);
    return holder;
}

// The head line of a compact row: the title at the left and the meta at the right, one line each. The title keeps
// the room it needs and the meta takes what is left, cut first: in a plain row a long meta squeezed the title away.
class CompactHead final : public QWidget
{
public:
    CompactHead(ClampedText* title, ClampedText* meta, QWidget* parent)
        : QWidget(parent)
        , m_title(title)
        , m_meta(meta)
    {
        title->setParent(this);
        meta->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        return { m_title->sizeHint().width() + spacing + m_meta->sizeHint().width(), lineHeight() };
    }
    QSize minimumSizeHint() const override { return { 0, lineHeight() }; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int titleWidth = std::min(m_title->sizeHint().width(), width());
        const int metaWidth = std::clamp(width() - titleWidth - spacing, 0, m_meta->sizeHint().width());
        const auto centred = [this](ClampedText* text) { return (height() - text->sizeHint().height()) / 2; };
        m_title->setGeometry(0, centred(m_title), titleWidth, m_title->sizeHint().height());
        m_meta->setGeometry(width() - metaWidth, centred(m_meta), metaWidth, m_meta->sizeHint().height());
        m_meta->setVisible(metaWidth > 0);
    }

private:
    static constexpr int spacing = 8;
    int lineHeight() const { return std::max(m_title->sizeHint().height(), m_meta->sizeHint().height()); }

    ClampedText* m_title;
    ClampedText* m_meta;
};

QVBoxLayout* cardColumn(DevSurface* card, int inset, int spacing)
{
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(spacing);
    return column;
}
} // namespace

ThemeColor DevCardKit::toneColor(DevTone tone)
{
    switch (tone) {
    case DevTone::Neutral:
        return QorvTheme::muted();
    case DevTone::Good:
        return QorvTheme::primary();
    case DevTone::Warning:
        return ThemeColor::fixed(DevColors::warning);
    case DevTone::Danger:
        break;
    }
    return ThemeColor::fixed(DevColors::danger);
}

DevSurface* DevCardKit::card(QWidget* parent, qreal fillOpacity)
{
    auto* surface = new DevSurface(QorvTheme::panelSecondary(), fillOpacity, QorvTheme::border(), 1.0, parent);
    surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return surface;
}

DevSurface* DevCardKit::dot(ThemeColor color, int size, QWidget* parent, qreal opacity)
{
    auto* surface = new DevSurface(color, opacity, std::nullopt, 1.0, parent, -1);
    surface->setFixedSize(size, size);
    return surface;
}

QWidget* DevCardKit::signalTile(const DevSignal& signal, QWidget* parent)
{
    DevSurface* tile = card(parent);
    tile->setObjectName(QStringLiteral("signal:") + signal.label);
    QVBoxLayout* column = cardColumn(tile, 10, 4);
    auto* caption = new QHBoxLayout;
    caption->setSpacing(6);
    caption->addWidget(dot(toneColor(signal.tone), 6, tile), 0, Qt::AlignVCenter);
    caption->addWidget(
        new ClampedText(signal.label.toUpper(), AppFont::ui(9.5, QFont::DemiBold), QorvTheme::muted(), 1, tile), 1);
    column->addLayout(caption);
    column->addWidget(
        new ClampedText(signal.value, AppFont::ui(18, QFont::DemiBold), QorvTheme::foreground(), 1, tile));
    column->addWidget(new ClampedText(signal.detail, AppFont::ui(10.5), QorvTheme::muted(), 1, tile));
    return tile;
}

QGridLayout* DevCardKit::tileGrid(const QList<DevSignal>& signals_, int columns, QWidget* parent)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    for (qsizetype i = 0; i < signals_.size(); ++i)
        grid->addWidget(signalTile(signals_.at(i), parent), int(i / columns), int(i % columns));
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    return grid;
}

QWidget* DevCardKit::compactRow(const QString& title, const QString& meta, const QString& body, DevTone tone,
                                QWidget* parent)
{
    DevSurface* row = card(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(8);
    line->addWidget(loweredDot(toneColor(tone), 7, 5, row));
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    // A row shows a few lines: only the start of a text from the shared tables is laid out, and its title and meta
    // are plain lines that no override in them can reorder.
    auto* titleText = new ClampedText(OutsideText::line(title), AppFont::ui(12.5, QFont::DemiBold),
                                      QorvTheme::foreground(), 1, row);
    titleText->setObjectName(QStringLiteral("compactTitle"));
    auto* metaText = new ClampedText(OutsideText::line(meta), AppFont::ui(10.5), QorvTheme::muted(), 1, row);
    metaText->setObjectName(QStringLiteral("compactMeta"));
    column->addWidget(new CompactHead(titleText, metaText, row));
    column->addWidget(new ClampedText(body.isEmpty() ? QStringLiteral("No details.") : OutsideText::shown(body),
                                      AppFont::ui(11.4), QorvTheme::muted(), 3, row));
    line->addLayout(column, 1);
    return row;
}

QWidget* DevCardKit::definitionBlock(const DevDefinition& definition, QWidget* parent)
{
    DevSurface* block = card(parent, 0.75);
    QVBoxLayout* column = cardColumn(block, 10, 7);
    column->addWidget(sectionLabel(definition.title, block));
    for (const QString& text : definition.lines) {
        auto* line = new QHBoxLayout;
        line->setSpacing(7);
        line->addWidget(loweredDot(QorvTheme::muted(), 4, 6, block, 0.7));
        line->addWidget(new ClampedText(text, AppFont::ui(11.5), QorvTheme::muted(), 0, block), 1);
        column->addLayout(line);
    }
    return block;
}

QWidget* DevCardKit::textBlock(const QString& title, const QString& text, QWidget* parent)
{
    DevSurface* block = card(parent);
    block->setObjectName(QStringLiteral("block:") + title);
    QVBoxLayout* column = cardColumn(block, 10, 5);
    column->addWidget(
        new ClampedText(title.toUpper(), AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1, block));
    column->addWidget(new ClampedText(text.isEmpty() ? QStringLiteral("Not defined yet.") : text, AppFont::ui(12.2),
                                      QorvTheme::foreground(), 0, block));
    return block;
}

QWidget* DevCardKit::browserSignal(const QString& label, const QString& value, QWidget* parent)
{
    DevSurface* box = card(parent);
    QVBoxLayout* column = cardColumn(box, 9, 3);
    column->addWidget(new ClampedText(label, AppFont::ui(10.5, QFont::Medium), QorvTheme::muted(), 1, box));
    column->addWidget(new ClampedText(value, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 1, box));
    return box;
}

ClampedText* DevCardKit::sectionLabel(const QString& text, QWidget* parent)
{
    return new ClampedText(text.toUpper(), AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1, parent);
}

ClampedText* DevCardKit::emptyText(const QString& text, QWidget* parent)
{
    auto* label = new ClampedText(text, AppFont::ui(11.5), QorvTheme::muted(), 0, parent);
    return label;
}

QWidget* DevCardKit::taskCard(const WorkItemRecord& item, WorkConsoleArea area, QWidget* parent)
{
    auto* card = new DevSurface(QorvTheme::panel(), 1.0, QorvTheme::border(), 0.9, parent);
    card->setObjectName(QStringLiteral("task:") + item.id);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QVBoxLayout* column = cardColumn(card, 8, 5);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(dot(toneColor(DevCardRules::workItemTone(item)), 6, card), 0, Qt::AlignVCenter);
    head->addWidget(
        new ClampedText(item.kind.toUpper(), AppFont::ui(9.4, QFont::DemiBold), QorvTheme::muted(), 1, card), 1);
    auto* priority = new ClampedText(
        item.priority, AppFont::ui(9.5, QFont::DemiBold),
        item.priority == QLatin1String("high") ? ThemeColor::fixed(DevColors::warning) : QorvTheme::muted(), 1, card);
    priority->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    head->addWidget(priority);
    column->addLayout(head);
    column->addWidget(new ClampedText(OutsideText::line(item.title), AppFont::ui(11.8, QFont::DemiBold),
                                      QorvTheme::foreground(), 2, card));
    column->addWidget(new ClampedText(DevCardRules::taskSummary(item), AppFont::ui(10.6), QorvTheme::muted(), 3, card));
    const QString middle = QStringLiteral(" \u00B7 ");
    column->addWidget(new ClampedText(DevCardRules::taskOrigin(item, area) + middle + DevCardRules::taskOwner(item)
                                          + middle + DevCardRules::taskSource(item),
                                      AppFont::mono(9.6), QorvTheme::muted(), 1, card));
    return card;
}

QWidget* DevCardKit::browserSessionRow(const DevBrowserSessionRow& row,
                                       const std::function<void(const QString& folder)>& openEvidence, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("browserSession:") + row.id);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(compactRow(row.title, DevCardRules::browserSessionMeta(row),
                                 DevCardRules::browserSessionBody(row), DevCardRules::browserSessionTone(row), holder));
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(2, 0, 2, 0);
    actions->setSpacing(8);
    if (!row.lastCapturePath.isEmpty()) {
        PillButton* evidence = pill(QStringLiteral("Evidence"), QStringLiteral("folder"), false, 28, holder);
        QObject::connect(evidence, &QAbstractButton::clicked, holder,
                         [openEvidence, folder = row.lastCapturePath] { openEvidence(folder); });
        actions->addWidget(evidence);
        auto* folder = new ClampedText(DevCardRules::evidenceFolderLabel(row.lastCapturePath), AppFont::mono(10.5),
                                       QorvTheme::muted(), 1, holder);
        folder->setObjectName(QStringLiteral("evidenceFolder"));
        actions->addWidget(folder, 1);
    }
    if (!row.lastError.isEmpty()) {
        auto* error = new ClampedText(DevCardRules::browserSessionErrorLine(row), AppFont::ui(10.5),
                                      ThemeColor::fixed(DevColors::danger), 1, holder);
        error->setObjectName(QStringLiteral("error"));
        actions->addWidget(error, 1);
    }
    actions->addStretch(row.lastCapturePath.isEmpty() && row.lastError.isEmpty() ? 1 : 0);
    column->addLayout(actions);
    return holder;
}

QWidget* DevCardKit::memberCard(const DevMemberCard& member, QWidget* parent)
{
    DevSurface* card = DevCardKit::card(parent);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(9);
    auto* badge = new DevSurface(member.live ? QorvTheme::primary() : QorvTheme::panel(), 1.0, QorvTheme::border(), 1.0,
                                 card, -1);
    badge->setFixedSize(28, 28);
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    auto* letters = new ClampedText(DevCardRules::initials(member.name), AppFont::ui(10.5, QFont::DemiBold),
                                    member.live ? ThemeColor::fixed(0x111214) : QorvTheme::muted(), 1, badge);
    letters->setObjectName(QStringLiteral("initials"));
    badgeLayout->addWidget(letters, 0, Qt::AlignCenter);
    row->addWidget(badge);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new ClampedText(member.name, AppFont::ui(12.2, QFont::DemiBold), QorvTheme::foreground(), 1, card),
                    1);
    auto* status = new ClampedText(member.status, AppFont::ui(9.8, QFont::Medium),
                                   member.live ? QorvTheme::primary() : QorvTheme::muted(), 1, card);
    status->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    head->addWidget(status);
    column->addLayout(head);
    column->addWidget(new ClampedText(member.role, AppFont::ui(10.8), QorvTheme::muted(), 1, card));
    row->addLayout(column, 1);
    return card;
}

QWidget* DevCardKit::sessionCard(const DevPresenceCard& session, QWidget* parent)
{
    DevSurface* card = DevCardKit::card(parent);
    card->setObjectName(QStringLiteral("session:") + session.title);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(8);
    row->addWidget(loweredDot(session.live ? QorvTheme::primary() : QorvTheme::muted(), 7, 5, card));
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(
        new ClampedText(session.title, AppFont::ui(12.2, QFont::DemiBold), QorvTheme::foreground(), 1, card), 1);
    auto* status = new ClampedText(session.status, AppFont::mono(10.2), QorvTheme::muted(), 1, card);
    status->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    head->addWidget(status);
    column->addLayout(head);
    column->addWidget(new ClampedText(session.subtitle, AppFont::ui(10.8), QorvTheme::muted(), 1, card));
    row->addLayout(column, 1);
    return card;
}

PillButton* DevCardKit::pill(const QString& text, const QString& symbol, bool primary, int height, QWidget* parent)
{
    auto* button = new PillButton(text, primary ? PillButton::primaryColors() : PillButton::secondaryColors(), parent);
    button->setSymbol(symbol);
    button->setHeight(height);
    return button;
}

PillButton* DevCardKit::pillByText(const QList<PillButton*>& pills, const QString& text)
{
    for (PillButton* pill : pills) {
        if (pill->text() == text)
            return pill;
    }
    return nullptr;
}
