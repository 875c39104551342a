#include "work/sessions/WorkSessionStrip.h"

#include "base/OutsideText.h"
#include "terminal/JexTerminalSession.h"
#include "ui/AppFont.h"
#include "work/console/WorkConsoleController.h"
#include "work/kit/WorkChipButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

const QColor light = QColor::fromRgb(232, 225, 215);
const QColor dim = QColor::fromRgb(145, 139, 130);

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

WorkChipStyle chip(bool active)
{
    return { AppFont::ui(11.5, active ? QFont::DemiBold : QFont::Normal),
             active ? light : dim,
             white(0.04),
             white(active ? 0.24 : 0.12),
             active ? QColor::fromRgb(143, 211, 156) : dim,
             {},
             28,
             9 };
}

WorkChipStyle stripButton()
{
    return { AppFont::ui(11.5, QFont::DemiBold), light, white(0.05), white(0.14), std::nullopt, {}, 28, 9 };
}
} // namespace

WorkSessionStrip::WorkSessionStrip(WorkConsoleController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_row(new QHBoxLayout(this))
    , m_scroll(new QScrollArea(this))
    , m_chips(new QHBoxLayout)
    , m_prepare(new WorkChipButton(u"Prepare Agent"_s, stripButton(), this))
    , m_newShell(new WorkChipButton(u"+ New Shell"_s, stripButton(), this))
{
    setFixedHeight(42);
    m_row->setContentsMargins(9, 0, 9, 0);
    m_row->setSpacing(7);
    auto* chips = new QWidget(m_scroll);
    chips->setLayout(m_chips);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(7);
    m_chips->addStretch(1);
    m_scroll->setWidget(chips);
    // Set after setWidget, which turns it on: the chips sit on the dark strip, and a filled row showed a white box.
    chips->setAutoFillBackground(false);
    m_scroll->setWidgetResizable(true);
    // Tab goes to the chips, and the strip scrolls to the one it reaches.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(30);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row->addWidget(m_scroll, 1);
    m_scroll->viewport()->installEventFilter(this);
    for (WorkChipButton* button : { m_prepare, m_newShell }) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_row->addWidget(button);
    }
    connect(m_prepare, &QAbstractButton::clicked, controller, [controller] {
        const QList<WorkAgentSeed>& agents = controller->snapshot().agents;
        if (!agents.isEmpty())
            controller->prepareWorkAgentLaunch(agents.first());
    });
    connect(m_newShell, &QAbstractButton::clicked, controller, &WorkConsoleController::createLocalShell);
    connect(controller, &WorkConsoleController::snapshotChanged, this, &WorkSessionStrip::refresh);
    connect(controller, &WorkConsoleController::localSessionsChanged, this, &WorkSessionStrip::refresh);
    refresh();
}

void WorkSessionStrip::refresh()
{
    const QList<WorkSessionSeed>& sessions = m_controller->snapshot().sessions;
    if (sessions != m_shownSessions || m_recorded.size() != sessions.size()) {
        qDeleteAll(m_recorded);
        m_recorded.clear();
        for (qsizetype i = 0; i < sessions.size(); ++i) {
            const WorkSessionSeed& session = sessions.at(i);
            // The first recorded session is drawn active whatever is shown; none of them reacts.
            auto* chipButton = new WorkChipButton(
                OutsideText::line(OutsideText::shown(session.title, OutsideText::wordUnits) + u" \u00B7 "_s
                                  + OutsideText::shown(session.tool, OutsideText::wordUnits)),
                chip(i == 0), m_scroll->widget());
            chipButton->setAttribute(Qt::WA_TransparentForMouseEvents);
            chipButton->setFocusPolicy(Qt::NoFocus);
            chipButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            m_chips->insertWidget(int(i), chipButton);
            m_recorded.append(chipButton);
        }
        m_shownSessions = sessions;
    }

    const QList<JexTerminalSession*>& locals = m_controller->localSessions();
    const JexTerminalSession* selected = m_controller->selectedLocalSession();
    WorkChipButton* shownChip = nullptr;
    while (m_local.size() > locals.size())
        delete m_local.takeLast();
    for (qsizetype i = 0; i < locals.size(); ++i) {
        JexTerminalSession* session = locals.at(i);
        const QString title = OutsideText::line(session->title(), OutsideText::wordUnits) + u" \u00B7 shell"_s;
        if (i == m_local.size()) {
            auto* chipButton = new WorkChipButton(title, chip(false), m_scroll->widget());
            chipButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            m_chips->insertWidget(int(m_recorded.size() + i), chipButton);
            m_local.append(chipButton);
        }
        WorkChipButton* chipButton = m_local.at(i);
        chipButton->setText(title);
        chipButton->setToolTip(title);
        chipButton->setChipStyle(chip(session == selected));
        if (session == selected)
            shownChip = chipButton;
        chipButton->disconnect(this);
        connect(chipButton, &QAbstractButton::clicked, this,
                [controller = m_controller, id = session->id()] { controller->selectLocalSession(id); });
    }
    m_prepare->setEnabled(!m_controller->snapshot().agents.isEmpty());
    fitChips();
    if (shownChip)
        m_scroll->ensureWidgetVisible(shownChip, 0, 0);
}

void WorkSessionStrip::fitChips()
{
    // A chip is never wider than the strip shows: one wider was cut off mid-word at the strip's end ("No processe"),
    // where now it ends in an ellipsis and its tooltip holds the whole title.
    const int shown = m_scroll->viewport()->width();
    for (const QList<WorkChipButton*>* chips : { &m_recorded, &m_local }) {
        for (WorkChipButton* chipButton : *chips)
            chipButton->setMaximumWidth(std::max(shown, chipButton->minimumSizeHint().width()));
    }
}

bool WorkSessionStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitChips();
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // Sideways with either wheel: the strip has no vertical extent to scroll.
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WorkSessionStrip::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor::fromRgb(30, 29, 27));
}
