#include "dev/inspector/DevInspectorPanels.h"

#include "dev/browser/DevBrowserTab.h"
#include "dev/inspector/DevInspectorKit.h"
#include "dev/inspector/DevInspectorRows.h"
#include "dev/kit/DevButton.h"
#include "dev/kit/DevCardKit.h"
#include "dev/tabs/DevTasksTab.h"
#include "dev/terminal/DevTerminalRecords.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/Spinner.h"
#include "ui/TextLabel.h"
#include "web/SessionStore.h"
#include "web/WebSync.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace DevInspectorPanelsParts {
constexpr unsigned liveGreen = 0x2F7D4C;
constexpr unsigned notLiveRed = 0x9F3B35;

// A round mark: a state dot, or a member's avatar with initials.
class Mark final : public QWidget
{
public:
    Mark(QColor color, int size, int top, QString initials, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
        , m_size(size)
        , m_top(top)
        , m_initials(std::move(initials))
    {
        setFixedSize(size, size + top);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        const QRectF circle(0, m_top, m_size, m_size);
        painter.drawEllipse(circle);
        if (m_initials.isEmpty())
            return;
        painter.setPen(Qt::white);
        painter.setFont(AppFont::ui(9.8, QFont::Bold));
        painter.drawText(circle, Qt::AlignCenter, m_initials);
    }

private:
    QColor m_color;
    int m_size;
    int m_top;
    QString m_initials;
};

QVBoxLayout* stack(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* line(const QString& text, const QFont& font, TextLabel::Tone tone, QWidget* parent, int maxLines = 1)
{
    // Clamped to its lines with an ellipsis; a name without spaces never widens the column.
    auto* clamped = new ClampedText(
        text, font, tone == TextLabel::Tone::Muted ? QorvTheme::muted() : QorvTheme::foreground(), maxLines, parent);
    if (maxLines == 1)
        clamped->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return clamped;
}

// A short text beside a name (a status, an age, a kind); it is cut too rather than widen the column, since the
// database can hold any text there.
ClampedText* tag(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent)
{
    return new ClampedText(text, font, color, 1, parent);
}

QWidget* presenceRow(const DevPresenceRow& row, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(8);
    layout->addWidget(new Mark(QColor::fromRgb(row.live ? liveGreen : notLiveRed), 7, 5, QString(), widget), 0,
                      Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(line(row.name, AppFont::ui(12.2, QFont::DemiBold), TextLabel::Tone::Foreground, widget));
    texts->addWidget(line(row.sub, AppFont::ui(10.8), TextLabel::Tone::Muted, widget, 2));
    layout->addLayout(texts, 1);
    layout->addWidget(tag(row.status, AppFont::mono(10.5), QorvTheme::muted(), widget), 0, Qt::AlignTop);
    return widget;
}

QWidget* workRow(const DevWorkRow& row, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    layout->addWidget(
        new Mark(DevCardKit::toneColor(row.dot).resolve(QorvTheme::appearanceOf(parent)), 7, 5, QString(), widget), 0,
        Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->addWidget(line(row.title, AppFont::ui(12.5, QFont::DemiBold), TextLabel::Tone::Foreground, widget), 1);
    top->addWidget(tag(row.meta, AppFont::ui(10.5), QorvTheme::muted(), widget));
    texts->addLayout(top);
    texts->addWidget(line(row.body, AppFont::ui(11.4), TextLabel::Tone::Muted, widget, 3));
    layout->addLayout(texts, 1);
    return widget;
}

PillButton* pill(const QString& text, const QString& symbol, bool primary, QWidget* parent)
{
    auto* button = new PillButton(text, primary ? PillButton::primaryColors() : PillButton::secondaryColors(), parent);
    button->setSymbol(symbol);
    button->setHeight(26);
    return button;
}

QWidget* section(const QString& title, QWidget* rows, QWidget* parent)
{
    return DevInspectorKit::section(title, rows, parent);
}

QWidget* panelColumn(QWidget* parent, QVBoxLayout** layout)
{
    auto* panel = new QWidget(parent);
    *layout = stack(panel, 10);
    return panel;
}

QWidget* keyValues(const QList<std::pair<QString, QString>>& pairs, QWidget* parent)
{
    QWidget* rows = DevInspectorKit::rows(parent);
    for (const auto& [label, value] : pairs)
        rows->layout()->addWidget(DevInspectorKit::keyValue(label, value, rows));
    return rows;
}
} // namespace DevInspectorPanelsParts

using namespace DevInspectorPanelsParts;

QWidget* DevInspectorPanels::team(DevWorkspaceController* controller, QWidget* parent)
{
    QVBoxLayout* layout = nullptr;
    QWidget* panel = panelColumn(parent, &layout);
    const DevWorkspaceState& state = controller->state();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    WebSync* webSync = controller->dependencies().webSync;
    const DevMemberRow member
        = DevInspectorRows::member(controller->selectedWorkspaceRow(), webSync && webSync->lastSyncedAt().has_value());
    QWidget* members = DevInspectorKit::rows(panel);
    auto* you = new QWidget(members);
    auto* youRow = new QHBoxLayout(you);
    youRow->setContentsMargins(0, 5, 0, 5);
    youRow->setSpacing(8);
    youRow->addWidget(new Mark(QColor::fromRgb(liveGreen), 24, 0, QStringLiteral("Y"), you));
    auto* youTexts = new QVBoxLayout;
    youTexts->setSpacing(1);
    youTexts->addWidget(
        line(QStringLiteral("You"), AppFont::ui(12.2, QFont::DemiBold), TextLabel::Tone::Foreground, you));
    youTexts->addWidget(line(member.role, AppFont::ui(10.5), TextLabel::Tone::Muted, you));
    youRow->addLayout(youTexts, 1);
    youRow->addWidget(new TextLabel(member.status, AppFont::ui(10, QFont::Medium), TextLabel::Tone::Muted, you));
    members->layout()->addWidget(you);
    members->layout()->addWidget(DevCardKit::emptyText(member.note, members));
    if (member.canSync && webSync) {
        auto* syncRow = new QHBoxLayout;
        syncRow->setContentsMargins(0, 5, 0, 0);
        syncRow->setSpacing(6);
        PillButton* sync = pill(QStringLiteral("Sync"), QStringLiteral("arrow.clockwise"), false, members);
        sync->setHeight(28);
        sync->setObjectName(QStringLiteral("sync"));
        QObject::connect(sync, &QAbstractButton::clicked, webSync, [webSync] { webSync->refresh(); });
        syncRow->addWidget(sync);
        if (webSync->syncing())
            syncRow->addWidget(
                new Spinner(QorvTheme::muted().resolve(QorvTheme::appearanceOf(parent)), 1.5, 14, members));
        syncRow->addStretch(1);
        static_cast<QVBoxLayout*>(members->layout())->addLayout(syncRow);
    }
    layout->addWidget(section(QStringLiteral("Workspace Members"), members, panel));

    QWidget* terminals = DevInspectorKit::rows(panel);
    const QList<DevPresenceRow> running = DevInspectorRows::runningTerminals(state, now);
    for (const DevPresenceRow& row : running)
        terminals->layout()->addWidget(presenceRow(row, terminals));
    if (running.isEmpty())
        terminals->layout()->addWidget(
            DevCardKit::emptyText(QStringLiteral("No terminals are open for this project."), terminals));
    layout->addWidget(section(QStringLiteral("Running Terminals"), terminals, panel));

    const QList<DevPresenceRow> agents = DevInspectorRows::agents(state);
    if (!agents.isEmpty()) {
        QWidget* agentRows = DevInspectorKit::rows(panel);
        for (const DevPresenceRow& row : agents)
            agentRows->layout()->addWidget(presenceRow(row, agentRows));
        layout->addWidget(section(QStringLiteral("Agents"), agentRows, panel));
    }

    auto* launch = new QWidget(panel);
    auto* grid = new QGridLayout(launch);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    const QStringList titles
        = { QStringLiteral("Shell"), QStringLiteral("Codex"), QStringLiteral("Claude"), QStringLiteral("Logs") };
    for (int i = 0; i < titles.size(); ++i) {
        DevButton* button = DevInspectorKit::quickAction(titles.at(i), launch);
        QObject::connect(button, &QAbstractButton::clicked, controller,
                         [controller, title = titles.at(i)] { DevBrowserTab(*controller).runQuickAction(title); });
        grid->addWidget(button, i / 2, i % 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(section(QStringLiteral("Launch"), launch, panel));
    layout->addWidget(DevInspectorKit::warningText(controller->context().safetyNote, panel));
    return panel;
}

QWidget* DevInspectorPanels::tasks(DevWorkspaceController* controller, QWidget* parent,
                                   const std::function<void(const QString&)>& report)
{
    QVBoxLayout* layout = nullptr;
    QWidget* panel = panelColumn(parent, &layout);
    const DevWorkspaceState& state = controller->state();

    QWidget* work = DevInspectorKit::rows(panel);
    auto* workButtons = new QHBoxLayout;
    workButtons->setSpacing(6);
    workButtons->setContentsMargins(0, 0, 0, 4);
    PillButton* task = pill(QStringLiteral("Task"), QStringLiteral("checklist"), false, work);
    QObject::connect(task, &QAbstractButton::clicked, controller,
                     [controller, report] { report(DevTasksTab(*controller).createQuickTask().error()); });
    PillButton* bug = pill(QStringLiteral("Bug"), QStringLiteral("ladybug"), true, work);
    QObject::connect(bug, &QAbstractButton::clicked, controller,
                     [controller, report] { report(DevTasksTab(*controller).createQuickBug().error()); });
    workButtons->addWidget(task);
    workButtons->addWidget(bug);
    workButtons->addStretch(1);
    static_cast<QVBoxLayout*>(work->layout())->addLayout(workButtons);
    const QList<DevWorkRow> open = DevInspectorRows::openWork(state);
    for (const DevWorkRow& row : open)
        work->layout()->addWidget(workRow(row, work));
    if (open.isEmpty())
        work->layout()->addWidget(
            DevCardKit::emptyText(QStringLiteral("No open development work for this project."), work));
    layout->addWidget(section(QStringLiteral("DEV Work"), work, panel));

    const bool transcript = DevSelections::terminalTranscriptAvailable(state);
    QWidget* sources = keyValues(DevInspectorRows::evidenceSources(state, transcript), panel);
    auto* sourceButtons = new QHBoxLayout;
    sourceButtons->setSpacing(6);
    sourceButtons->setContentsMargins(0, 4, 0, 0);
    PillButton* capture = pill(QStringLiteral("Capture"), QStringLiteral("terminal"), false, sources);
    capture->setObjectName(QStringLiteral("capture"));
    capture->setEnabled(transcript);
    QObject::connect(capture, &QAbstractButton::clicked, controller,
                     [controller, report] { report(DevTerminalRecords(*controller).createTerminalTask().error()); });
    PillButton* browser = pill(QStringLiteral("Browser"), QStringLiteral("globe"), false, sources);
    QObject::connect(browser, &QAbstractButton::clicked, controller,
                     [controller] { controller->setWorkspaceTab(DevWorkspaceTab::Browser); });
    sourceButtons->addWidget(capture);
    sourceButtons->addWidget(browser);
    sourceButtons->addStretch(1);
    static_cast<QVBoxLayout*>(sources->layout())->addLayout(sourceButtons);
    layout->addWidget(section(QStringLiteral("Evidence Sources"), sources, panel));

    QWidget* asks = DevInspectorKit::rows(panel);
    const QList<DevAskLine> askLines = DevInspectorRows::asks(state, QDateTime::currentMSecsSinceEpoch());
    for (const DevAskLine& ask : askLines) {
        auto* item = new QWidget(asks);
        QVBoxLayout* lines = stack(item, 4);
        lines->setContentsMargins(0, 6, 0, 6);
        auto* header = new QHBoxLayout;
        header->addWidget(tag(ask.badge, AppFont::ui(9.8, QFont::DemiBold), QorvTheme::primary(), item));
        header->addStretch(1);
        header->addWidget(tag(ask.age, AppFont::ui(10.5), QorvTheme::muted(), item));
        lines->addLayout(header);
        lines->addWidget(line(ask.question, AppFont::ui(11.8, QFont::Medium), TextLabel::Tone::Foreground, item, 3));
        lines->addWidget(line(ask.status, AppFont::ui(10.5), TextLabel::Tone::Muted, item, 2));
        asks->layout()->addWidget(item);
    }
    if (askLines.isEmpty())
        asks->layout()->addWidget(DevCardKit::emptyText(
            QStringLiteral("No asks for this project yet. Create Ask writes an ops ask row."), asks));
    layout->addWidget(section(QStringLiteral("Needs Decision"), asks, panel));

    const QList<DevWorkRow> bugs = DevInspectorRows::bugs(state);
    if (!bugs.isEmpty()) {
        QWidget* bugRows = DevInspectorKit::rows(panel);
        for (const DevWorkRow& row : bugs)
            bugRows->layout()->addWidget(workRow(row, bugRows));
        layout->addWidget(section(QStringLiteral("Bugs"), bugRows, panel));
    }
    return panel;
}

QWidget* DevInspectorPanels::activity(DevWorkspaceController* controller, QWidget* parent)
{
    QVBoxLayout* layout = nullptr;
    QWidget* panel = panelColumn(parent, &layout);
    QWidget* recent = DevInspectorKit::rows(panel);
    const QList<DevActivityRow> rows
        = DevInspectorRows::activity(controller->state(), QDateTime::currentMSecsSinceEpoch());
    for (const DevActivityRow& row : rows) {
        auto* item = new QWidget(recent);
        QVBoxLayout* lines = stack(item, 3);
        lines->setContentsMargins(0, 7, 0, 7);
        auto* header = new QHBoxLayout;
        header->setSpacing(6);
        header->addWidget(tag(row.kind, AppFont::mono(10.5), ThemeColor::fixed(row.rgb), item));
        auto* age = new TextLabel(row.age, AppFont::mono(10.5), TextLabel::Tone::Muted, item);
        header->addWidget(age);
        header->addStretch(1);
        lines->addLayout(header);
        lines->addWidget(line(row.body, AppFont::ui(11.8), TextLabel::Tone::Foreground, item, 3));
        recent->layout()->addWidget(item);
    }
    if (rows.isEmpty())
        recent->layout()->addWidget(DevCardKit::emptyText(QStringLiteral("No project activity yet."), recent));
    layout->addWidget(section(QStringLiteral("Recent Activity"), recent, panel));
    QWidget* next = DevInspectorKit::rows(panel);
    next->layout()->addWidget(DevCardKit::emptyText(
        QStringLiteral("Next: GitHub PRs, CI checks, server uptime, and browser QA bugs."), next));
    layout->addWidget(section(QStringLiteral("Signals Next"), next, panel));
    return panel;
}

QWidget* DevInspectorPanels::context(DevWorkspaceController* controller, QWidget* parent)
{
    QVBoxLayout* layout = nullptr;
    QWidget* panel = panelColumn(parent, &layout);
    if (const OpsProjectRow* project = controller->selectedProject()) {
        layout->addWidget(
            section(QStringLiteral("Project"),
                    keyValues(DevInspectorRows::projectRows(*project, controller->context().title), panel), panel));
    } else {
        QWidget* none = DevInspectorKit::rows(panel);
        none->layout()->addWidget(DevCardKit::emptyText(
            QStringLiteral("No ops projects are registered yet. You can still open a local terminal."), none));
        layout->addWidget(section(QStringLiteral("No Project"), none, panel));
    }
    // One under the other: two of the longer keys of this platform ("ctrl shift k") side by side are wider than the
    // column.
    auto* shortcuts = new QWidget(panel);
    QVBoxLayout* rows = stack(shortcuts, 6);
    rows->addWidget(DevInspectorKit::shortcut(QStringLiteral("Search"), QStringLiteral("ctrl shift k"), shortcuts));
    rows->addWidget(DevInspectorKit::shortcut(QStringLiteral("New"), QStringLiteral("ctrl shift n"), shortcuts));
    rows->addWidget(DevInspectorKit::shortcut(QStringLiteral("Panels"), QStringLiteral("ctrl 1-4"), shortcuts));
    layout->addWidget(section(QStringLiteral("Shortcuts"), shortcuts, panel));
    return panel;
}

DevInspectorPanelRecords DevInspectorPanels::records(DevWorkspaceController* controller, DevInspectorTab tab)
{
    const DevWorkspaceState& state = controller->state();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    DevInspectorPanelRecords records;
    records.tab = tab;
    switch (tab) {
    case DevInspectorTab::Team: {
        WebSync* webSync = controller->dependencies().webSync;
        records.member = DevInspectorRows::member(controller->selectedWorkspaceRow(),
                                                  webSync && webSync->lastSyncedAt().has_value());
        records.syncing = webSync && webSync->syncing();
        records.terminals = DevInspectorRows::runningTerminals(state, now);
        records.agents = DevInspectorRows::agents(state);
        records.safetyNote = controller->context().safetyNote;
        break;
    }
    case DevInspectorTab::Tasks:
        records.openWork = DevInspectorRows::openWork(state);
        records.transcript = DevSelections::terminalTranscriptAvailable(state);
        records.sources = DevInspectorRows::evidenceSources(state, records.transcript);
        records.asks = DevInspectorRows::asks(state, now);
        records.bugs = DevInspectorRows::bugs(state);
        break;
    case DevInspectorTab::Activity:
        records.activity = DevInspectorRows::activity(state, now);
        break;
    case DevInspectorTab::Context:
        if (const OpsProjectRow* project = controller->selectedProject()) {
            records.hasProject = true;
            records.projectRows = DevInspectorRows::projectRows(*project, controller->context().title);
        }
        break;
    }
    return records;
}
