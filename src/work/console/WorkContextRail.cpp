#include "work/console/WorkContextRail.h"

#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/FocusRing.h"
#include "ui/QorvTheme.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkContextButton.h"
#include "work/console/WorkDisplayLists.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkScroll.h"
#include "work/kit/WorkText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
using namespace Qt::StringLiterals;

// A filter chip: a label in a capsule, the current one in the accent. The chips are labels only: pressing one
// changes nothing and the list below is never narrowed. Tab and screen readers reach each as the pointer does, as a
// toggle that tells whether it is the current one, which no press changes.
class FilterChip final : public QAbstractButton
{
public:
    FilterChip(const QString& text, bool current, const ThemeColor& accent, QWidget* parent)
        : QAbstractButton(parent)
        , m_accent(accent)
    {
        setText(text);
        setCheckable(true);
        setChecked(current);
        setFocusPolicy(Qt::TabFocus);
        setFont(AppFont::ui(11.5, current ? QFont::DemiBold : QFont::Normal));
        setFixedHeight(26);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return { fontMetrics().horizontalAdvance(text()) + 16, 26 }; }

protected:
    void nextCheckState() override { }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const WorkPaint paint = isChecked()
            ? WorkPaint { .fill = m_accent,
                          .fillOpacity = 0.12,
                          .stroke = m_accent,
                          .strokeOpacity = 0.25,
                          .radius = -1 }
            : WorkPaint { .fill = QorvTheme::panelSecondary(), .stroke = QorvTheme::border(), .radius = -1 };
        paint.paint(painter, QRectF(rect()), this);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        painter.setPen((isChecked() ? m_accent : QorvTheme::muted()).resolve(appearance));
        const QRect label = rect().adjusted(8, 0, -8, 0);
        painter.drawText(label, Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
        FocusRing::paint(painter, this, QRectF(rect()));
    }

private:
    ThemeColor m_accent;
};
} // namespace

// One group of the list: its title in capitals with its count, then its contexts.
class WorkRailSection final : public QWidget
{
public:
    WorkRailSection(const WorkRailGroup& group, const QColor& accent, std::function<void(const QString&)> pressed,
                    QWidget* parent)
        : QWidget(parent)
        , m_group(group)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(6, 0, 6, 0);
        m_title = new WorkText(group.id.toUpper(), AppFont::ui(10, QFont::DemiBold), QorvTheme::muted(), 1, this);
        header->addWidget(m_title, 1);
        m_count = new WorkText({}, AppFont::mono(10), QorvTheme::muted(), 1, this);
        header->addWidget(m_count);
        column->addLayout(header);
        m_buttons = std::make_unique<KeyedRows<WorkContextSeed, WorkContextButton>>(
            column, 1, [this, accent, pressed](const WorkContextSeed& context) {
                auto* button = new WorkContextButton(context, accent, this);
                QObject::connect(button, &QAbstractButton::clicked, this,
                                 [button, pressed] { pressed(button->seed().id); });
                return button;
            });
        setSeed(group);
    }

    const WorkRailGroup& seed() const { return m_group; }
    void setSeed(const WorkRailGroup& group)
    {
        m_group = group;
        m_count->setText(QString::number(group.total));
        m_buttons->sync(group.contexts);
    }
    const QList<WorkContextButton*>& buttons() const { return m_buttons->rows(); }
    std::pair<QString, QString> heading() const { return { m_title->text(), m_count->text() }; }

private:
    WorkRailGroup m_group;
    WorkText* m_title;
    WorkText* m_count;
    std::unique_ptr<KeyedRows<WorkContextSeed, WorkContextButton>> m_buttons;
};

WorkContextRail::WorkContextRail(WorkConsoleController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    const WorkConsoleConfig& config = controller->config();
    const QColor accent = QColor::fromRgb(config.accent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new WorkBox(WorkPaint { .fill = QorvTheme::panelSecondary() }, this);
    header->setFixedHeight(58);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(12, 0, 12, 0);
    headerColumn->setSpacing(3);
    headerColumn->addStretch(1);
    headerColumn->addWidget(
        new WorkText(config.eyebrow.toUpper(), AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1, header));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(
        new WorkText(config.contextTitle, AppFont::ui(15, QFont::DemiBold), QorvTheme::foreground(), 1, header), 1);
    m_count = new WorkBadge(u"0 active"_s, accent, header);
    titleRow->addWidget(m_count);
    headerColumn->addLayout(titleRow);
    headerColumn->addStretch(1);
    column->addWidget(header);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));

    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(8, 8, 8, 8);
    filters->setSpacing(5);
    const ThemeColor accentColor = ThemeColor::fixed(config.accent);
    for (const QString& filter : config.contextFilters)
        filters->addWidget(new FilterChip(filter, filter == config.contextFilters.first(), accentColor, this), 1);
    column->addLayout(filters);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));

    auto* scroll = new QScrollArea(this);
    QWidget* list = workScrollContent(scroll);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(8, 8, 8, 8);
    listColumn->setSpacing(10);
    listColumn->addStretch(1);
    column->addWidget(scroll, 1);

    m_sections = std::make_unique<KeyedRows<WorkRailGroup, WorkRailSection>>(
        listColumn, 0, [this, accent, list](const WorkRailGroup& group) {
            return new WorkRailSection(
                group, accent, [this](const QString& id) { m_controller->selectContext(id); }, list);
        });

    connect(controller, &WorkConsoleController::snapshotChanged, this, &WorkContextRail::refresh);
    connect(controller, &WorkConsoleController::selectedContextChanged, this, &WorkContextRail::refresh);
    refresh();
}

WorkContextRail::~WorkContextRail() = default;

void WorkContextRail::refresh()
{
    const WorkConsoleSnapshot& snapshot = m_controller->snapshot();
    m_count->setText(WorkDisplayLists::displayContextCount(snapshot));
    QList<WorkRailGroup> groups;
    for (const auto& [title, contexts] :
         WorkDisplayLists::groupedContexts(WorkDisplayLists::displayContexts(m_controller->config(), snapshot)))
        groups.append({ title, contexts, WorkDisplayLists::contextGroupCount(snapshot, title, contexts.size()) });
    m_sections->sync(groups);
    const QString selected = m_controller->selectedContext().id;
    for (WorkContextButton* button : buttons())
        button->setSelected(button->seed().id == selected);
}

QString WorkContextRail::countText() const
{
    return m_count->text();
}

QList<WorkContextButton*> WorkContextRail::buttons() const
{
    QList<WorkContextButton*> all;
    for (const WorkRailSection* section : m_sections->rows())
        all += section->buttons();
    return all;
}

QList<std::pair<QString, QString>> WorkContextRail::sectionHeadings() const
{
    QList<std::pair<QString, QString>> headings;
    for (const WorkRailSection* section : m_sections->rows())
        headings << section->heading();
    return headings;
}
