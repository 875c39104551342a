#include "work/sessions/WorkBottomSessionBar.h"

#include "base/OutsideText.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "work/console/WorkConsoleController.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkChipButton.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
using namespace Qt::StringLiterals;
} // namespace

WorkBottomSessionBar::WorkBottomSessionBar(WorkConsoleController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_row(new QHBoxLayout(this))
{
    setFixedHeight(52);
    m_row->setContentsMargins(14, 0, 14, 0);
    m_row->setSpacing(7);
    m_row->addStretch(1);
    const QColor accent = QColor::fromRgb(controller->config().accent);
    m_open = new WorkChipButton(
        u"Open Terminal Chat"_s,
        { AppFont::ui(12, QFont::DemiBold), Qt::white, accent, std::nullopt, std::nullopt, u"terminal"_s, 32, 10 },
        this);
    m_row->addWidget(m_open);
    connect(m_open, &QAbstractButton::clicked, controller,
            [controller] { controller->setSelectedTab(WorkConsoleTab::TerminalChat); });
    connect(controller, &WorkConsoleController::snapshotChanged, this, &WorkBottomSessionBar::refresh);
    refresh();
}

void WorkBottomSessionBar::refresh()
{
    const QList<WorkSessionSeed>& sessions = m_controller->snapshot().sessions;
    if (sessions == m_shown && m_chips.size() == sessions.size())
        return;
    qDeleteAll(m_chips);
    m_chips.clear();
    const ThemeColor accent = ThemeColor::fixed(m_controller->config().accent);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const WorkSessionSeed& session = sessions.at(i);
        auto* chip
            = new WorkBox(WorkPaint { .fill = QorvTheme::panel(), .stroke = QorvTheme::border(), .radius = 7 }, this);
        chip->setFixedHeight(30);
        chip->setMaximumWidth(320);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(9, 0, 9, 0);
        row->setSpacing(6);
        auto* dot = new WorkBox(WorkPaint { .fill = accent, .radius = -1 }, chip);
        dot->setFixedSize(7, 7);
        row->addWidget(dot);
        row->addWidget(new WorkText(OutsideText::line(session.title), AppFont::ui(11.5, QFont::DemiBold),
                                    QorvTheme::foreground(), 1, chip));
        row->addWidget(new WorkText(OutsideText::line(session.tool + u" \u00B7 "_s + session.status), AppFont::ui(11.5),
                                    QorvTheme::muted(), 1, chip));
        chip->setToolTip(OutsideText::line(session.title));
        m_row->insertWidget(int(i), chip);
        m_chips.append(chip);
    }
    m_shown = sessions;
}

QStringList WorkBottomSessionBar::chipTexts() const
{
    QStringList texts;
    for (const QWidget* chip : m_chips) {
        const QList<WorkText*> parts = chip->findChildren<WorkText*>();
        texts.append(parts.value(0)->text() + u'|' + parts.value(1)->text());
    }
    return texts;
}

void WorkBottomSessionBar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panel().resolve(QorvTheme::appearanceOf(this)));
}
