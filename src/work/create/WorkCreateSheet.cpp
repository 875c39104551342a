#include "work/create/WorkCreateSheet.h"

#include "ui/AppFont.h"
#include "ui/FocusOutline.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/ThemeTint.h"
#include "work/console/WorkConsoleController.h"
#include "work/create/WorkCreateController.h"
#include "work/kit/WorkBadge.h"
#include "work/kit/WorkBox.h"
#include "work/kit/WorkSelectableButton.h"
#include "work/kit/WorkText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <limits>

namespace {
using namespace Qt::StringLiterals;

constexpr int sheetWidth = 520;

struct FlowTexts
{
    QString heading;
    QString badge;
    QString firstField;
    QString editor;
};

FlowTexts textsOf(WorkCreateFlow flow)
{
    switch (flow) {
    case WorkCreateFlow::Context:
        return { u"Create Context"_s, u"work_context"_s, u"Title"_s, u"Summary"_s };
    case WorkCreateFlow::Item:
        return { u"Create Work Item"_s, u"work_item"_s, u"Title"_s, u"Summary"_s };
    case WorkCreateFlow::Note:
        return { u"Create Note"_s, u"work_evidence"_s, u"Title"_s, u"Summary"_s };
    case WorkCreateFlow::Ask:
        break;
    }
    return { u"Create Ask"_s, u"ask"_s, u"Question"_s, u"Context"_s };
}

const WorkPaint fieldPaint { .fill = QorvTheme::panelSecondary(), .stroke = QorvTheme::border(), .radius = 7 };

WorkText* fieldLabel(const QString& text, QWidget* parent)
{
    return new WorkText(text, AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1, parent);
}

// A label over a one-line field whose placeholder is the label.
QWidget* formField(const QString& label, QLineEdit** field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel(label, box));
    auto* frame = new WorkBox(fieldPaint, box);
    frame->setFixedHeight(32);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(9, 0, 9, 0);
    auto* edit = new QLineEdit(frame);
    edit->setFrame(false);
    edit->setPlaceholderText(label);
    edit->setFont(AppFont::ui(12.5));
    edit->setAccessibleName(label);
    // The frame draws the field; the edit itself is see-through.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(palette);
    frameLayout->addWidget(edit);
    FocusOutline::around(edit, frame, 7);
    column->addWidget(frame);
    *field = edit;
    return box;
}

// One value of a choice row: the accent with white text while it is the chosen value.
class ChoiceChip final : public WorkSelectableButton
{
public:
    ChoiceChip(const QString& value, const QString& caption, const QColor& accent, QWidget* parent)
        : WorkSelectableButton(parent)
        , m_value(value)
        , m_accent(accent)
    {
        setText(caption);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFocusPolicy(Qt::StrongFocus);
    }

    const QString& value() const { return m_value; }
    QSize sizeHint() const override { return { 60, 30 }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Appearance appearance = QorvTheme::appearanceOf(this);
        QPainter painter(this);
        const ThemeColor accent = ThemeColor::fixed(m_accent.rgb() & 0xFFFFFF);
        (isSelected() ? WorkPaint { .fill = accent, .radius = 7 } : fieldPaint).paint(painter, rect(), this);
        painter.setFont(AppFont::ui(11.5, QFont::DemiBold));
        painter.setPen(isSelected() ? QColor(Qt::white) : QorvTheme::muted().resolve(appearance));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QString m_value;
    QColor m_accent;
};

QString capitalizedFirst(const QString& value)
{
    return value.isEmpty() ? value : value.left(1).toUpper() + value.mid(1);
}

const QStringList levels = { u"low"_s, u"normal"_s, u"high"_s };
} // namespace

WorkCreateSheet::WorkCreateSheet(WorkCreateFlow flow, WorkConsoleController* console, QWidget* parent)
    : QDialog(parent)
    , m_flow(flow)
    , m_console(console)
    , m_create(console->create())
{
    const FlowTexts texts = textsOf(flow);
    const QColor accent = QColor::fromRgb(console->config().accent);
    m_heading = texts.heading;
    setWindowTitle(texts.heading);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    // The sheet may stay open through a switch of appearance: its fill follows.
    ThemeTint::setColor(this, QPalette::Window, QorvTheme::panel());
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    auto* headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(3);
    headerTexts->addWidget(
        new WorkText(texts.heading, AppFont::ui(18, QFont::DemiBold), QorvTheme::foreground(), 1, this));
    m_contextLine = new WorkText({}, AppFont::ui(12), QorvTheme::muted(), 2, this);
    headerTexts->addWidget(m_contextLine);
    header->addLayout(headerTexts, 1);
    header->addWidget(new WorkBadge(texts.badge, accent, this), 0, Qt::AlignTop);
    layout->addLayout(header);

    layout->addWidget(formField(texts.firstField, &m_title, this));
    // The field would drop the end of a longer paste without a word: the form decides what it keeps, and says so.
    m_title->setMaxLength(std::numeric_limits<int>::max());
    if (flow == WorkCreateFlow::Ask) {
        layout->addWidget(
            choiceRow(u"target"_s, { u"JexAI"_s, u"Human/agent"_s }, false, &WorkCreateController::setAskTarget));
        layout->addWidget(choiceRow(u"urgency"_s, levels, true, &WorkCreateController::setAskUrgency));
    } else {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(10);
        pair->addWidget(formField(u"Kind"_s, &m_kind, this), 1);
        pair->addWidget(formField(u"Owner"_s, &m_owner, this), 1);
        layout->addLayout(pair);
        layout->addWidget(choiceRow(u"priority"_s, levels, true, &WorkCreateController::setPriority));
    }

    auto* editorBox = new QVBoxLayout;
    editorBox->setSpacing(6);
    editorBox->addWidget(fieldLabel(texts.editor, this));
    auto* editorFrame = new WorkBox(fieldPaint, this);
    editorFrame->setFixedHeight(84);
    auto* editorLayout = new QVBoxLayout(editorFrame);
    editorLayout->setContentsMargins(6, 6, 6, 6);
    m_summary = new QPlainTextEdit(editorFrame);
    m_summary->setFrameShape(QFrame::NoFrame);
    m_summary->setFont(AppFont::ui(12.5));
    m_summary->setTabChangesFocus(true);
    m_summary->setAccessibleName(texts.editor);
    QPalette editorPalette = m_summary->palette();
    editorPalette.setColor(QPalette::Base, Qt::transparent);
    m_summary->setPalette(editorPalette);
    m_summary->viewport()->setAutoFillBackground(false);
    editorLayout->addWidget(m_summary);
    FocusOutline::around(m_summary, editorFrame, 7);
    editorBox->addWidget(editorFrame);
    layout->addLayout(editorBox);

    m_error = new WorkText({}, AppFont::ui(11.5), QorvTheme::systemOrange(), 0, this);
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    m_cancel = new PillButton(u"Cancel"_s, PillButton::secondaryColors(), this);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_save = new PillButton(u"Save"_s, PillButton::primaryColors(), this);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(m_title, &QLineEdit::textEdited, m_create, &WorkCreateController::setTitle);
    if (m_kind) {
        connect(m_kind, &QLineEdit::textEdited, m_create, &WorkCreateController::setKind);
        connect(m_owner, &QLineEdit::textEdited, m_create, &WorkCreateController::setOwner);
    }
    connect(m_summary, &QPlainTextEdit::textChanged, this, [this] {
        if (m_summary->toPlainText() != m_create->form().summary)
            m_create->setSummary(m_summary->toPlainText());
    });
    connect(m_cancel, &QAbstractButton::clicked, m_create, &WorkCreateController::cancel);
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_create->saveCreateDraft(m_flow); });
    connect(m_create, &WorkCreateController::formChanged, this, &WorkCreateSheet::refresh);
    connect(m_create, &WorkCreateController::errorChanged, this, &WorkCreateSheet::refresh);
    connect(m_create, &WorkCreateController::busyChanged, this, &WorkCreateSheet::refresh);
    connect(console, &WorkConsoleController::snapshotChanged, this, &WorkCreateSheet::refresh);
    connect(console, &WorkConsoleController::selectedContextChanged, this, &WorkCreateSheet::refresh);
    refresh();
    m_title->setFocus();
}

QWidget* WorkCreateSheet::choiceRow(const QString& name, const QStringList& values, bool capitalize,
                                    void (WorkCreateController::*set)(const QString&))
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QList<QAbstractButton*> chips;
    for (const QString& value : values) {
        auto* chip = new ChoiceChip(value, capitalize ? capitalizedFirst(value) : value,
                                    QColor::fromRgb(m_console->config().accent), row);
        connect(chip, &QAbstractButton::clicked, m_create, [create = m_create, set, value] { (create->*set)(value); });
        layout->addWidget(chip, 1);
        chips << chip;
    }
    m_choiceRows.append({ name, chips });
    return row;
}

void WorkCreateSheet::refresh()
{
    const WorkCreateForm& form = m_create->form();
    m_contextLine->setText(m_console->config().module + u" \u00B7 "_s + m_console->selectedContext().title);
    // Only a text that differs is written back, so the cursor stays where the user types.
    if (m_title->text() != form.title)
        m_title->setText(form.title);
    if (m_kind && m_kind->text() != form.kind)
        m_kind->setText(form.kind);
    if (m_owner && m_owner->text() != form.owner)
        m_owner->setText(form.owner);
    if (m_summary->toPlainText() != form.summary)
        m_summary->setPlainText(form.summary);
    for (const auto& [name, chips] : std::as_const(m_choiceRows)) {
        const QString& bound = name == u"priority"_s ? form.priority
            : name == u"target"_s                    ? form.askTarget
                                                     : form.askUrgency;
        for (QAbstractButton* chip : chips)
            static_cast<ChoiceChip*>(chip)->setSelected(static_cast<ChoiceChip*>(chip)->value() == bound);
    }
    const std::optional<QString>& error = m_create->error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error && !error->isEmpty());
    const bool busy = m_create->busy();
    m_cancel->setEnabled(!busy);
    m_save->setEnabled(m_create->canSave());
    m_save->setText(busy ? u"Saving"_s : u"Save"_s);
    m_save->setSymbol(busy ? u"hourglass"_s : u"checkmark.circle.fill"_s);
}

QString WorkCreateSheet::heading() const
{
    return m_heading;
}

QString WorkCreateSheet::contextLine() const
{
    return m_contextLine->text();
}

QString WorkCreateSheet::errorText() const
{
    return m_error->text();
}

bool WorkCreateSheet::showsError() const
{
    return !m_error->isHidden();
}

QList<QAbstractButton*> WorkCreateSheet::chips(const QString& row) const
{
    for (const auto& [name, chips] : m_choiceRows) {
        if (name == row)
            return chips;
    }
    return {};
}

QStringList WorkCreateSheet::selectedChips() const
{
    QStringList values;
    for (const auto& [name, chips] : m_choiceRows) {
        for (QAbstractButton* chip : chips) {
            if (static_cast<ChoiceChip*>(chip)->isSelected())
                values << static_cast<ChoiceChip*>(chip)->value();
        }
    }
    return values;
}

void WorkCreateSheet::reject()
{
    m_create->cancel();
}
