#include "work/ops/OpsHomeCreateSheet.h"

#include "ui/AppFont.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/ThemeTint.h"
#include "work/console/WorkSeeds.h"
#include "work/kit/WorkText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {
using namespace Qt::StringLiterals;

// The segmented Low / Normal / High choice, bound to one field of the form.
QWidget* segmentedChoice(const QString& label, QString& field, QList<QAbstractButton*>& buttons, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* caption = new QLabel(label, row);
    caption->setFont(AppFont::ui(12));
    layout->addWidget(caption);
    layout->addSpacing(10);
    auto* group = new QButtonGroup(row);
    for (const auto& [title, value] : { std::pair { u"Low"_s, u"low"_s }, std::pair { u"Normal"_s, u"normal"_s },
                                        std::pair { u"High"_s, u"high"_s } }) {
        auto* button = new QPushButton(title, row);
        button->setObjectName(value);
        button->setCheckable(true);
        // In a dialog the first push button would become the default: Enter in a field would check it, and it would
        // be drawn as chosen.
        button->setAutoDefault(false);
        button->setChecked(field == value);
        group->addButton(button);
        layout->addWidget(button);
        buttons << button;
        QObject::connect(button, &QAbstractButton::toggled, row, [&field, value](bool on) {
            if (on)
                field = value;
        });
    }
    layout->addStretch(1);
    return row;
}
} // namespace

OpsHomeCreateSheet::OpsHomeCreateSheet(OpsHomeCreateFlow flow, OpsHomeController* controller, QWidget* parent)
    : QDialog(parent)
    , m_flow(flow)
    , m_controller(controller)
{
    const QString heading = OpsHomeController::sheetTitle(flow);
    setWindowTitle(heading);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);
    // The sheet may stay open through a switch of appearance: its fill follows.
    ThemeTint::setColor(this, QPalette::Window, QorvTheme::panel());
    setAutoFillBackground(true);
    OpsHomeController::CreateForm& form = controller->form();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);
    layout->addWidget(new WorkText(heading, AppFont::ui(16, QFont::DemiBold), QorvTheme::foreground(), 1, this));

    m_title = new QLineEdit(form.title, this);
    m_title->setPlaceholderText(flow == OpsHomeCreateFlow::Ask ? u"Question"_s : u"Title"_s);
    // The field would drop the end of a longer paste without a word: the form decides what it keeps, and says so.
    m_title->setMaxLength(std::numeric_limits<int>::max());
    connect(m_title, &QLineEdit::textChanged, m_controller, &OpsHomeController::setTitle);
    layout->addWidget(m_title);

    if (flow != OpsHomeCreateFlow::Ask) {
        m_kind = new QLineEdit(form.kind, this);
        m_kind->setPlaceholderText(u"Kind"_s);
        connect(m_kind, &QLineEdit::textChanged, this, [&form](const QString& text) { form.kind = text; });
        layout->addWidget(m_kind);
    }
    if (flow != OpsHomeCreateFlow::Process) {
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel(u"Process"_s, this);
        caption->setFont(AppFont::ui(12));
        row->addWidget(caption);
        m_process = new QComboBox(this);
        m_process->addItem(u"No process"_s, QString());
        for (const WorkContextRow& context : controller->snapshot().contexts)
            m_process->addItem(WorkSeeds::contextTitle(context), context.id);
        m_process->setCurrentIndex(std::max(0, m_process->findData(form.contextId)));
        connect(m_process, &QComboBox::currentIndexChanged, this,
                [this, &form](int index) { form.contextId = m_process->itemData(index).toString(); });
        row->addWidget(m_process, 1);
        layout->addLayout(row);
    }
    if (flow == OpsHomeCreateFlow::Item)
        layout->addWidget(segmentedChoice(u"Priority"_s, form.priority, m_choices, this));
    if (flow == OpsHomeCreateFlow::Ask)
        layout->addWidget(segmentedChoice(u"Urgency"_s, form.urgency, m_choices, this));

    m_summary = new QPlainTextEdit(form.summary, this);
    m_summary->setFont(AppFont::ui(12));
    m_summary->setFixedHeight(90);
    m_summary->setTabChangesFocus(true);
    connect(m_summary, &QPlainTextEdit::textChanged, this, [this, &form] { form.summary = m_summary->toPlainText(); });
    layout->addWidget(m_summary);

    m_error = new WorkText({}, AppFont::ui(11), QorvTheme::systemRed(), 0, this);
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new PillButton(u"Cancel"_s, PillButton::secondaryColors(), this);
    m_save = new PillButton(u"Save"_s, PillButton::primaryColors(), this);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(cancel, &QAbstractButton::clicked, this, &OpsHomeCreateSheet::reject);
    connect(m_save, &QAbstractButton::clicked, m_controller, [this] { m_controller->saveCreate(); });
    connect(m_controller, &OpsHomeController::createChanged, this, &OpsHomeCreateSheet::refresh);
    refresh();
}

QString OpsHomeCreateSheet::errorText() const
{
    return m_error->text();
}

bool OpsHomeCreateSheet::showsError() const
{
    return !m_error->isHidden();
}

QWidget* OpsHomeCreateSheet::errorLine() const
{
    return m_error;
}

void OpsHomeCreateSheet::refresh()
{
    if (m_title->text() != m_controller->form().title)
        m_title->setText(m_controller->form().title);
    const std::optional<QString>& error = m_controller->form().error;
    if (m_error->text() == error.value_or(QString()) && m_error->isHidden() != error.has_value())
        return;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // A window's layout does not grow the window for the height a wrapped text needs at the window's width: without
    // this a message of several lines is pressed over the editor above it.
    adjustSize();
}

void OpsHomeCreateSheet::reject()
{
    m_controller->cancelCreate();
}
