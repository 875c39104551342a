#include "dev/terminal/DevTerminalTab.h"

#include "base/OutsideText.h"
#include "dev/kit/DevButton.h"
#include "dev/kit/DevText.h"
#include "dev/workspace/DevSelections.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "terminal/JexTerminalSession.h"
#include "terminal/JexTerminalSessionView.h"
#include "terminal/TerminalView.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/FocusChain.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace DevTerminalTabLooks {
// The tab draws with fixed colours: it is dark in both appearances, like the terminal inside it.
constexpr ThemeColor tabBackground = ThemeColor::fixed(0x101114);
constexpr ThemeColor headerBackground = ThemeColor::fixed(0x202024);
constexpr ThemeColor summaryBackground = ThemeColor::fixed(0x141518);
constexpr ThemeColor white = ThemeColor::fixed(0xFFFFFF);
constexpr ThemeColor buttonText = ThemeColor::fixed(0xB7B7BD);
constexpr ThemeColor green = ThemeColor::fixed(0x8FD39C);

QLabel* fixedLabel(const QString& text, const QFont& font, QColor color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// `stray` names what a shell of no listed project belongs to; empty for the project's own.
DevLook chipLook(bool selected, const QString& stray = {})
{
    DevLook look;
    look.dot = ThemeColor::fixed(stray.isEmpty() ? 0x45B56A : 0xD9A441);
    look.secondText = stray;
    look.secondFont = AppFont::ui(10.5);
    look.secondContent = ThemeColor::fixed(0xD9A441);
    look.font = AppFont::ui(11, selected ? QFont::DemiBold : QFont::Normal);
    look.content = ThemeColor::fixed(selected ? 0xF4F4F5 : 0xA0A0A6);
    look.fill = selected ? ThemeColor::fixed(0x26362C) : white;
    look.fillOpacity = selected ? 1.0 : 0.035;
    look.stroke = selected ? ThemeColor::fixed(0x4DAA6B) : white;
    look.strokeOpacity = selected ? 0.42 : 0.10;
    look.paddingX = 8;
    look.height = 24;
    return look;
}

DevLook hostLook(bool mac)
{
    DevLook look;
    look.symbol = mac ? QStringLiteral("desktopcomputer") : QStringLiteral("server.rack");
    look.symbolSize = 10.5;
    look.font = AppFont::ui(10.5, QFont::DemiBold);
    look.content = buttonText;
    look.fill = white;
    look.fillOpacity = 0.045;
    look.stroke = white;
    look.strokeOpacity = 0.12;
    look.radius = -1;
    look.paddingX = 7;
    look.height = 22;
    return look;
}

DevLook folderLook()
{
    DevLook look;
    look.symbol = QStringLiteral("folder");
    look.content = buttonText;
    look.fill = white;
    look.fillOpacity = 0.035;
    look.stroke = white;
    look.strokeOpacity = 0.10;
    look.width = 22;
    look.height = 22;
    look.radius = 6;
    return look;
}

DevLook closeLook()
{
    DevLook look;
    look.symbol = QStringLiteral("xmark.circle");
    look.symbolSize = 12;
    look.content = ThemeColor::fixed(0x918B82);
    look.width = 20;
    look.height = 22;
    return look;
}

DevLook openShellLook()
{
    DevLook look;
    look.symbol = QStringLiteral("plus");
    look.symbolSize = 12.5;
    look.font = AppFont::ui(12.5, QFont::DemiBold);
    look.content = ThemeColor::fixed(0x151515);
    look.fill = green;
    look.paddingX = 12;
    look.height = 32;
    return look;
}

// One command hint: prompt, command and "· " with what it is for. Text only.
QWidget* hintLine(const QString& prompt, const QString& command, const QString& description, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(fixedLabel(prompt, AppFont::mono(12.5, QFont::Medium), green.dark(), line));
    row->addWidget(fixedLabel(command, AppFont::mono(12.5, QFont::DemiBold), QColor(232, 225, 215), line));
    row->addWidget(fixedLabel(QStringLiteral("\u00B7 ") + description, AppFont::mono(12), QColor(138, 138, 145), line));
    row->addStretch(1);
    return line;
}

// What a stray shell's chip says it belongs to; empty for a shell of the selected project.
QString strayMark(const DevWorkspaceState& state, const JexTerminalSession* session)
{
    if (!DevSelections::isStray(state, session))
        return {};
    return session->projectId() ? QStringLiteral("project deleted") : QStringLiteral("no project");
}

// A strip of fixed colour behind its children.
class Band final : public QWidget
{
public:
    Band(ThemeColor color, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color.dark()); }

private:
    ThemeColor m_color;
};
} // namespace DevTerminalTabLooks

using namespace DevTerminalTabLooks;

DevTerminalTab::DevTerminalTab(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    m_stack = new QStackedLayout(this);
    m_live = new QWidget(this);
    auto* live = new QVBoxLayout(m_live);
    live->setContentsMargins(0, 0, 0, 0);
    live->setSpacing(0);
    live->addWidget(makeHeader());
    auto* rule = new Band(white, m_live);
    rule->setFixedHeight(1);
    live->addWidget(rule);
    m_sessionView = new JexTerminalSessionView(nullptr, m_live);
    live->addWidget(m_sessionView, 1);
    m_stack->addWidget(m_live);
    m_summary = makeSummary();
    m_stack->addWidget(m_summary);

    for (auto signal : { &DevWorkspaceController::sessionsChanged, &DevWorkspaceController::selectionChanged,
                         &DevWorkspaceController::listsChanged })
        connect(controller, signal, this, &DevTerminalTab::refresh);
    refresh();
}

QWidget* DevTerminalTab::makeHeader()
{
    auto* header = new Band(headerBackground, m_live);
    header->setFixedHeight(30);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    auto* scroll = new QScrollArea(header);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The band shows through, without a style sheet: one would fix the palettes of the chips inside at the appearance
    // they were first shown in.
    scroll->viewport()->setAutoFillBackground(false);
    auto* chips = new QWidget(scroll);
    m_chips.layout = new QHBoxLayout(chips);
    m_chips.layout->setContentsMargins(0, 0, 0, 0);
    m_chips.layout->setSpacing(5);
    m_chips.layout->addStretch(1);
    scroll->setWidget(chips);
    // Taking the chips made them fill themselves.
    chips->setAutoFillBackground(false);
    row->addWidget(scroll, 1);

    m_host = new DevButton(hostLook(false), header);
    m_host->setToolTip(QStringLiteral("Open project folder"));
    row->addWidget(m_host);
    m_folder = fixedLabel(QString(), AppFont::mono(10.2), QColor(150, 150, 157), header);
    row->addWidget(m_folder);
    m_folderButton = new DevButton(folderLook(), header);
    m_folderButton->setToolTip(QStringLiteral("Open project folder"));
    row->addWidget(m_folderButton);
    m_close = new DevButton(closeLook(), header);
    m_close->setToolTip(QStringLiteral("Close terminal"));
    row->addWidget(m_close);

    const auto openFolder = [this] {
        if (const OpsProjectRow* project = m_controller->selectedProject())
            m_controller->openProjectFolder(project->id);
    };
    connect(m_host, &QAbstractButton::clicked, this, openFolder);
    connect(m_folderButton, &QAbstractButton::clicked, this, openFolder);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (JexTerminalSession* session = m_controller->selectedLocalSession())
            m_controller->closeLocalSession(session->id());
    });
    return header;
}

QWidget* DevTerminalTab::makeSummary()
{
    auto* summary = new QWidget(this);
    auto* column = new QVBoxLayout(summary);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* strip = new Band(summaryBackground, summary);
    strip->setFixedHeight(66);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);
    DevLook tileLook;
    tileLook.symbol = QStringLiteral("terminal");
    tileLook.symbolSize = 17;
    tileLook.content = green;
    tileLook.fill = white;
    tileLook.fillOpacity = 0.06;
    tileLook.width = 34;
    tileLook.height = 34;
    tileLook.radius = 8;
    auto* tile = new DevButton(tileLook, strip);
    tile->setPassive();
    row->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(5);
    // A long project name ends in an ellipsis before the button; the tooltip has it whole.
    m_summaryTitle
        = new ClampedText(QString(), AppFont::ui(14.5, QFont::DemiBold), ThemeColor::fixed(0xE8E1D7), 1, strip);
    m_summaryTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_summaryFolder = fixedLabel(QString(), AppFont::mono(11.3), QColor(145, 139, 130), strip);
    m_summaryFolder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The two lines stand as one block in the middle of the strip.
    titles->addStretch(1);
    titles->addWidget(m_summaryTitle);
    titles->addWidget(m_summaryFolder);
    titles->addStretch(1);
    row->addLayout(titles, 1);
    m_openShell = new DevButton(openShellLook(), strip);
    m_openShell->setText(QStringLiteral("Open Shell"));
    connect(m_openShell, &QAbstractButton::clicked, m_controller,
            [controller = m_controller] { controller->createLocalSession(QStringLiteral("Shell"), std::nullopt); });
    row->addWidget(m_openShell);
    column->addWidget(strip);
    auto* rule = new Band(white, summary);
    rule->setFixedHeight(1);
    column->addWidget(rule);

    // Shells of a project deleted elsewhere still run: they are offered here to be shown and closed, never as this
    // project's.
    m_strays = new QWidget(summary);
    auto* strays = new QHBoxLayout(m_strays);
    strays->setContentsMargins(18, 12, 18, 0);
    strays->setSpacing(8);
    strays->addWidget(
        fixedLabel(QStringLiteral("Other shells still running"), AppFont::ui(11.5), QColor(145, 139, 130), m_strays));
    auto* strayChips = new QWidget(m_strays);
    m_strayChips.layout = new QHBoxLayout(strayChips);
    m_strayChips.layout->setContentsMargins(0, 0, 0, 0);
    m_strayChips.layout->setSpacing(5);
    m_strayChips.layout->addStretch(1);
    strays->addWidget(strayChips, 1);
    m_strays->hide();
    column->addWidget(m_strays);

    auto* body = new QWidget(summary);
    auto* lines = new QVBoxLayout(body);
    lines->setContentsMargins(18, 18, 18, 0);
    lines->setSpacing(10);
    lines->addWidget(
        hintLine(QStringLiteral("$"), QStringLiteral("zsh"), QStringLiteral("start a project shell"), body));
    lines->addWidget(hintLine(QStringLiteral("$"), QStringLiteral("codex"),
                              QStringLiteral("launch Codex with this directory"), body));
    lines->addWidget(hintLine(QStringLiteral("$"), QStringLiteral("npm run dev"),
                              QStringLiteral("when this repo has a dev server"), body));
    m_goal = fixedLabel(QString(), AppFont::mono(12), QColor(145, 139, 130), body);
    m_goal->setWordWrap(true);
    m_goal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_goal->setMaximumHeight(QFontMetrics(m_goal->font()).lineSpacing() * 2 + 8);
    m_goal->setContentsMargins(0, 8, 0, 0);
    lines->addWidget(m_goal);
    lines->addStretch(1);
    column->addWidget(body, 1);
    return summary;
}

void DevTerminalTab::syncChips(ChipRow& row, const QList<JexTerminalSession*>& sessions)
{
    // The chips are made again only when the shells change: a refresh comes with every read of the database, and one
    // between the press on a chip and its release would take the chip from under the mouse and lose the click.
    QStringList ids;
    for (const JexTerminalSession* session : sessions)
        ids << session->id();
    if (ids != row.sessions) {
        row.sessions = ids;
        // A chip's own click can close or open a shell: the old chips go after that click has returned.
        for (DevButton* chip : std::as_const(row.buttons)) {
            chip->hide();
            chip->deleteLater();
        }
        row.buttons.clear();
        for (JexTerminalSession* session : sessions) {
            auto* chip = new DevButton(chipLook(false), row.layout->parentWidget());
            // A slug from the shared table can be of any length: the chip keeps its end, the number.
            chip->setText(QFontMetrics(chipLook(false).font)
                              .elidedText(OutsideText::line(session->title(), 400), Qt::ElideMiddle, 260));
            connect(chip, &QAbstractButton::clicked, m_controller,
                    [controller = m_controller, id = session->id()] { controller->selectLocalSession(id); });
            row.layout->insertWidget(row.layout->count() - 1, chip);
            row.buttons << chip;
        }
    }
    JexTerminalSession* selected = m_controller->selectedLocalSession();
    for (qsizetype i = 0; i < row.buttons.size(); ++i) {
        JexTerminalSession* session = sessions.at(i);
        // A project can be deleted while its shells stay the same.
        const QString mark = strayMark(m_controller->state(), session);
        row.buttons.at(i)->setLook(chipLook(session == selected, mark));
        const QString title = OutsideText::line(session->title(), 400);
        row.buttons.at(i)->setToolTip(mark.isEmpty() ? title : title + QStringLiteral(" \u00B7 ") + mark);
    }
}

void DevTerminalTab::refresh()
{
    const OpsProjectRow* project = m_controller->selectedProject();
    JexTerminalSession* selected = m_controller->selectedLocalSession();
    syncChips(m_chips, m_controller->listedLocalSessions());
    const QList<JexTerminalSession*> strays = DevSelections::strayLocalSessions(m_controller->state());
    syncChips(m_strayChips, strays);
    m_strays->setVisible(!strays.isEmpty());

    const bool mac = project && project->execHost == QStringLiteral("mac");
    m_host->setLook(hostLook(mac));
    m_host->setText(mac ? QStringLiteral("Mac") : QStringLiteral("Server"));
    // The project's host and folder are not a stray shell's.
    const bool stray = DevSelections::isStray(m_controller->state(), selected);
    m_host->setVisible(!stray);
    m_folderButton->setVisible(!stray);
    if (selected) {
        m_folder->setText(DevText::compactPathLabel(selected->currentDirectory()));
        m_folder->setToolTip(selected->currentDirectory());
        m_sessionView->setSession(selected);
        m_stack->setCurrentWidget(m_live);
        // A shell's view is made when it is first shown, after the inspector: Ctrl+Tab from it reaches the
        // inspector next, as the screen shows them.
        FocusChain::keepInPlace(m_sessionView);
        return;
    }
    m_sessionView->setSession(nullptr);
    m_summaryTitle->setText(
        QStringLiteral("Open shell in ")
        + (project ? DevSelections::projectTitle(*project).left(200) : QStringLiteral("local workspace")));
    m_summaryTitle->setToolTip(OutsideText::tooltipLines(m_summaryTitle->text()));
    m_summaryFolder->setText(DevText::compactPathLabel(DevSelections::shellDirectory(project)));
    const bool hasGoal = project && !project->goal.isEmpty();
    // Two lines show at most; a goal of megabytes is not laid out whole.
    m_goal->setText(hasGoal ? QStringLiteral("# ") + project->goal.left(600) : QString());
    m_goal->setVisible(hasGoal);
    m_stack->setCurrentWidget(m_summary);
}

QString DevTerminalTab::summaryTitle() const
{
    return m_summaryTitle->text();
}

QString DevTerminalTab::folderLabel() const
{
    return m_folder->text();
}

void DevTerminalTab::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), tabBackground.dark());
}
