#include "dev/browser/DevBrowserPanel.h"

#include "base/OutsideText.h"
#include "browserqa/ChromiumBrowserController.h"
#include "dev/browser/DevBrowserEvidencePreview.h"
#include "dev/browser/DevBrowserTab.h"
#include "dev/browser/DevBrowserViewport.h"
#include "dev/kit/DevButton.h"
#include "dev/kit/DevCardKit.h"
#include "dev/kit/DevSurface.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/FocusChain.h"
#include "ui/FocusOutline.h"
#include "ui/Icon.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace DevBrowserPanelParts {
// One step of the journey strip: a status symbol, the title over its detail, on a rounded box that is tinted while
// the step is the one to do now.
class JourneyStepView final : public QWidget
{
public:
    explicit JourneyStepView(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(42);
        setMinimumWidth(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setStep(const DevJourneyStep& step)
    {
        m_step = step;
        setToolTip(step.detail);
        update();
    }
    const DevJourneyStep& step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = QorvTheme::appearanceOf(this);
        const QColor primary = QorvTheme::primary().resolve(appearance);
        const QColor muted = QorvTheme::muted().resolve(appearance);
        const bool lit = m_step.done || m_step.active;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(m_step.active ? withOpacity(primary, 0.14) : QorvTheme::panelSecondary().resolve(appearance));
        painter.setPen(QPen(lit ? withOpacity(primary, 0.45) : QorvTheme::border().resolve(appearance), 1));
        painter.drawRoundedRect(box, 7, 7);

        const QString symbol = m_step.done ? QStringLiteral("checkmark.circle.fill")
            : m_step.active                ? QStringLiteral("circle.fill")
                                           : QStringLiteral("circle");
        Icon::paint(painter, QRectF(8, 0, 13, height()), symbol, lit ? primary : muted, 11);
        const qreal textLeft = 8 + 13 + 7;
        const qreal textWidth = width() - textLeft - 8;
        painter.setPen(QorvTheme::foreground().resolve(appearance));
        painter.setFont(AppFont::ui(11.5, QFont::DemiBold));
        painter.drawText(QRectF(textLeft, 5, textWidth, 17), Qt::AlignLeft | Qt::AlignVCenter, m_step.title);
        painter.setPen(muted);
        const QFont detailFont = AppFont::ui(10.5);
        painter.setFont(detailFont);
        painter.drawText(QRectF(textLeft, 21, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(detailFont).elidedText(m_step.detail, Qt::ElideRight, int(textWidth)));
    }

private:
    DevJourneyStep m_step;
};

PillButton* pill(const QString& text, const QString& symbol, bool primary, int height, QWidget* parent)
{
    auto* button = new PillButton(text, primary ? PillButton::primaryColors() : PillButton::secondaryColors(), parent);
    button->setSymbol(symbol);
    button->setHeight(height);
    return button;
}

} // namespace DevBrowserPanelParts

using namespace DevBrowserPanelParts;

DevBrowserPanel::DevBrowserPanel(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Journey strip.
    auto* strip = new QHBoxLayout;
    strip->setSpacing(6);
    for (int i = 0; i < 5; ++i) {
        auto* step = new JourneyStepView(this);
        m_steps.append(step);
        strip->addWidget(step);
    }
    column->addLayout(strip);

    // Address row.
    auto* urlRow = new QHBoxLayout;
    urlRow->setSpacing(8);
    auto* urlBox = new DevSurface(QorvTheme::panelSecondary(), 1, QorvTheme::border(), 1, this);
    urlBox->setFixedHeight(32);
    auto* urlLayout = new QHBoxLayout(urlBox);
    urlLayout->setContentsMargins(9, 0, 9, 0);
    m_url = new QLineEdit(urlBox);
    m_url->setFrame(false);
    m_url->setFont(AppFont::ui(12.5));
    m_url->setPlaceholderText(QStringLiteral("https://localhost:3000/login"));
    m_url->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A style sheet fixes the text colour it found: given with each appearance, it follows a switch.
    ThemeTint::setStyleSheet(m_url, [](Appearance appearance) {
        return QStringLiteral("background: transparent; color: %1;")
            .arg(QorvTheme::foreground().resolve(appearance).name());
    });
    urlLayout->addWidget(m_url);
    FocusOutline::around(m_url, urlBox, 7);
    urlRow->addWidget(urlBox, 1);
    m_openButton = pill(QStringLiteral("Open"), QStringLiteral("globe"), true, 32, this);
    m_reload = pill(QString(), QStringLiteral("arrow.clockwise"), false, 32, this);
    m_reload->setFixedWidth(32);
    m_reload->setToolTip(QStringLiteral("Reload"));
    m_capture = pill(QStringLiteral("Capture"), QStringLiteral("camera"), false, 32, this);
    m_submit = pill(QStringLiteral("Submit Bug"), QStringLiteral("ladybug.fill"), true, 32, this);
    for (PillButton* button : { m_openButton, m_reload, m_capture, m_submit })
        urlRow->addWidget(button);
    column->addLayout(urlRow);

    // The live page.
    m_viewport = new DevBrowserViewport(controller->browser(), this);
    column->addWidget(m_viewport, 1);

    // Evidence preview beside the bug note.
    auto* evidenceRow = new QHBoxLayout;
    evidenceRow->setSpacing(10);
    m_preview = new DevBrowserEvidencePreview(controller, this);
    evidenceRow->addWidget(m_preview, 1, Qt::AlignTop);
    auto* composer = new DevSurface(QorvTheme::panelSecondary(), 1, QorvTheme::border(), 1, this);
    composer->setFixedWidth(360);
    auto* composerColumn = new QVBoxLayout(composer);
    composerColumn->setContentsMargins(10, 10, 10, 10);
    composerColumn->setSpacing(8);
    auto* composerHeader = new QHBoxLayout;
    composerHeader->setSpacing(6);
    composerHeader->addWidget(
        new SymbolLabel(QStringLiteral("square.and.pencil"), QorvTheme::foreground(), 12, composer));
    composerHeader->addWidget(new TextLabel(QStringLiteral("Bug Note"), AppFont::ui(12, QFont::DemiBold),
                                            TextLabel::Tone::Foreground, composer));
    composerHeader->addStretch(1);
    m_composerProject = new TextLabel(QString(), AppFont::ui(10.5, QFont::DemiBold), TextLabel::Tone::Muted, composer);
    composerHeader->addWidget(m_composerProject);
    composerColumn->addLayout(composerHeader);
    auto* noteBox = new DevSurface(QorvTheme::panel(), 1, QorvTheme::border(), 1, composer);
    auto* noteLayout = new QVBoxLayout(noteBox);
    noteLayout->setContentsMargins(6, 6, 6, 6);
    m_note = new QPlainTextEdit(noteBox);
    m_note->setFrameShape(QFrame::NoFrame);
    m_note->setFont(AppFont::ui(12.5));
    m_note->setMinimumHeight(92);
    m_note->setAccessibleName(QStringLiteral("Bug Note"));
    m_note->setTabChangesFocus(true);
    FocusOutline::attach(m_note);
    m_note->viewport()->setAutoFillBackground(false);
    ThemeTint::seeThrough(m_note);
    noteLayout->addWidget(m_note);
    composerColumn->addWidget(noteBox);
    auto* composerButtons = new QHBoxLayout;
    composerButtons->setSpacing(8);
    auto* review = pill(QStringLiteral("Review Bug"), QStringLiteral("arrow.up.doc"), true, 30, composer);
    composerButtons->addWidget(review);
    m_clear = pill(QString(), QStringLiteral("xmark"), false, 30, composer);
    m_clear->setFixedWidth(30);
    m_clear->setToolTip(QStringLiteral("Clear"));
    composerButtons->addWidget(m_clear);
    composerButtons->addStretch(1);
    composerColumn->addLayout(composerButtons);
    evidenceRow->addWidget(composer, 0, Qt::AlignTop);
    column->addLayout(evidenceRow);

    // Action row.
    auto* actionRow = new QHBoxLayout;
    actionRow->setSpacing(8);
    const QList<std::pair<QString, QString>> actions {
        { QStringLiteral("Automated Scan"), QStringLiteral("bolt.viewfinder") },
        { QStringLiteral("Evidence Folder"), QStringLiteral("folder") },
        { QStringLiteral("Save Session"), QStringLiteral("square.and.arrow.down") },
        { QStringLiteral("Assign Codex"), QStringLiteral("terminal") },
    };
    for (const auto& [caption, symbol] : actions) {
        PillButton* button = pill(caption, symbol, false, 30, this);
        m_actions.append(button);
        actionRow->addWidget(button);
    }
    actionRow->addStretch(1);
    // A plain label: its colour is set with each refresh.
    m_badge = new QLabel(this);
    m_badge->setFont(AppFont::ui(10, QFont::DemiBold));
    ThemeTint::setColor(m_badge, QPalette::WindowText, QorvTheme::primary());
    actionRow->addWidget(m_badge);
    column->addLayout(actionRow);

    // Recent sessions.
    m_sessionsHeader = new TextLabel(QStringLiteral("Recent Browser Sessions"), AppFont::ui(10.5, QFont::DemiBold),
                                     TextLabel::Tone::Muted, this);
    column->addWidget(m_sessionsHeader);
    m_sessions = new QVBoxLayout;
    m_sessions->setSpacing(6);
    column->addLayout(m_sessions);

    // Every button acts through a fresh view of the tab's rules over the controller's state at that moment.
    const auto act = [controller](void (DevBrowserTab::*action)()) {
        return [controller, action] {
            DevBrowserTab tab(*controller);
            (tab.*action)();
        };
    };
    connect(m_url, &QLineEdit::textEdited, controller, [controller](const QString& text) {
        controller->updateState([&](DevWorkspaceState& state) { state.browserURL = text; });
    });
    connect(m_openButton, &QAbstractButton::clicked, this, act(&DevBrowserTab::openBrowserURL));
    // Return in the address field opens it, as the button beside it does.
    connect(m_url, &QLineEdit::returnPressed, this, act(&DevBrowserTab::openBrowserURL));
    connect(m_viewport, &DevBrowserViewport::openRequested, this, act(&DevBrowserTab::openBrowserURL));
    connect(m_reload, &QAbstractButton::clicked, this, [controller] {
        if (ChromiumBrowserController* browser = controller->browser())
            browser->send(QStringLiteral("Page.reload"));
    });
    connect(m_capture, &QAbstractButton::clicked, this, act(&DevBrowserTab::captureEvidence));
    connect(m_submit, &QAbstractButton::clicked, this, act(&DevBrowserTab::prepareBugReport));
    connect(review, &QAbstractButton::clicked, this, act(&DevBrowserTab::prepareBugReport));
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        if (text != m_controller->state().bugNote)
            m_controller->updateState([&](DevWorkspaceState& state) { state.bugNote = text; });
    });
    connect(m_clear, &QAbstractButton::clicked, this,
            [controller] { controller->updateState([](DevWorkspaceState& state) { state.bugNote.clear(); }); });
    connect(m_actions[0], &QAbstractButton::clicked, this, act(&DevBrowserTab::runScan));
    connect(m_actions[1], &QAbstractButton::clicked, this,
            [controller] { DevBrowserTab(*controller).openEvidence(std::nullopt); });
    connect(m_actions[2], &QAbstractButton::clicked, this, act(&DevBrowserTab::saveBrowserSession));
    connect(m_actions[3], &QAbstractButton::clicked, this,
            [controller] { DevBrowserTab(*controller).runQuickAction(QStringLiteral("Codex")); });

    for (auto signal : { &DevWorkspaceController::viewChanged, &DevWorkspaceController::selectionChanged,
                         &DevWorkspaceController::listsChanged })
        connect(controller, signal, this, &DevBrowserPanel::refresh);
    connect(controller, &DevWorkspaceController::devRowsChanged, this, [this] {
        refresh();
        refreshSessions();
        // Rows made again come last in Tab's order, after the inspector: they go below the action row, where they
        // show.
        FocusChain::followLayout(this);
    });
    if (ChromiumBrowserController* browser = controller->browser()) {
        for (auto signal :
             { &ChromiumBrowserController::frameImageChanged, &ChromiumBrowserController::isRunningChanged,
               &ChromiumBrowserController::currentURLChanged, &ChromiumBrowserController::consoleEventsChanged,
               &ChromiumBrowserController::networkEventsChanged })
            connect(browser, signal, this, [this] { m_browserChanged.request(); });
    }
    refresh();
    refreshSessions();
}

void DevBrowserPanel::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    const DevBrowserTab tab(*m_controller);
    const DevBrowserProgress progress = tab.progress();
    const QList<DevJourneyStep> steps = DevBrowserTab::journey(progress);
    for (int i = 0; i < m_steps.size(); ++i)
        static_cast<JourneyStepView*>(m_steps[i])->setStep(steps[i]);

    if (m_url->text() != state.browserURL)
        m_url->setText(state.browserURL);
    m_openButton->setText(progress.hasFrame ? QStringLiteral("Go") : QStringLiteral("Open"));
    m_openButton->setColors(progress.hasFrame ? PillButton::secondaryColors() : PillButton::primaryColors());
    m_reload->setEnabled(progress.running);
    m_capture->setEnabled(progress.hasFrame);
    m_submit->setEnabled(tab.hasProject());

    const OpsProjectRow* project = m_controller->selectedProject();
    m_composerProject->setText(project ? OutsideText::line(project->name, OutsideText::wordUnits)
                                       : QStringLiteral("No project"));
    if (m_note->toPlainText() != state.bugNote)
        m_note->setPlainText(state.bugNote);
    m_clear->setEnabled(!state.bugNote.trimmed().isEmpty());
    m_badge->setText(tab.statusLabel());
}

void DevBrowserPanel::refreshSessions()
{
    while (QLayoutItem* item = m_sessions->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<DevBrowserSessionRow> rows = m_controller->state().devBrowserSessions.mid(0, 4);
    m_sessionsHeader->setVisible(!rows.isEmpty());
    for (const DevBrowserSessionRow& row : rows) {
        QWidget* session = DevCardKit::browserSessionRow(
            row, [c = m_controller](const QString& folder) { DevBrowserTab(*c).openEvidence(folder); }, this);
        session->setObjectName(row.url);
        m_sessions->addWidget(session);
    }
}

PillButton* DevBrowserPanel::button(const QString& caption) const
{
    if (caption == QLatin1String("Reload"))
        return m_reload;
    if (caption == QLatin1String("Clear"))
        return m_clear;
    const QList<PillButton*> all = findChildren<PillButton*>();
    for (PillButton* button : all) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

QStringList DevBrowserPanel::journey() const
{
    QStringList steps;
    for (QWidget* widget : m_steps) {
        const DevJourneyStep& step = static_cast<JourneyStepView*>(widget)->step();
        steps << QStringLiteral("%1|%2|%3|%4").arg(step.title, step.detail).arg(int(step.done)).arg(int(step.active));
    }
    return steps;
}

QString DevBrowserPanel::statusBadge() const
{
    return m_badge->text();
}

QStringList DevBrowserPanel::listedSessions() const
{
    QStringList urls;
    for (int i = 0; i < m_sessions->count(); ++i)
        urls << m_sessions->itemAt(i)->widget()->objectName();
    return urls;
}

bool DevBrowserPanel::sessionsHeaderShown() const
{
    return !m_sessionsHeader->isHidden();
}
