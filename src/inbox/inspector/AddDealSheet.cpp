#include "inbox/inspector/AddDealSheet.h"

#include "inbox/inspector/InspectorButton.h"
#include "inbox/inspector/RoundedPanel.h"
#include "ui/AppFont.h"
#include "ui/FocusOutline.h"
#include "ui/MessageBar.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int sheetWidth = 340;

// A borderless single-line field on the soft panel colour.
QWidget* fieldFrame(QLineEdit* field, QWidget* parent)
{
    auto* frame = new RoundedPanel(QorvTheme::panelSecondary(), 6, 1.0, parent);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    field->setFrame(false);
    field->setFont(AppFont::ui(12));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    layout->addWidget(field);
    FocusOutline::around(field, frame, 6);
    return frame;
}
} // namespace

AddDealSheet::AddDealSheet(const QString& contactName, AddDealSheetController::Submit onSubmit, QWidget* parent)
    : QDialog(parent)
    , m_controller(new AddDealSheetController(contactName, std::move(onSubmit), this))
    , m_name(new QLineEdit(this))
    , m_stage(new QComboBox(this))
    , m_value(new QLineEdit(this))
    , m_error(new MessageBar(this))
    , m_cancel(new InspectorButton(InspectorButton::Look::Plain, QStringLiteral("Cancel"), QString(), this))
    , m_add(new InspectorButton(InspectorButton::Look::Capsule, QStringLiteral("Add"), QString(), this))
{
    setWindowTitle(QStringLiteral("Add Deal"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    // The panel colour under the whole form, following the appearance through the palette's Base role.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    column->addWidget(
        new TextLabel(QStringLiteral("Add Deal"), AppFont::ui(16, QFont::DemiBold), TextLabel::Tone::Foreground, this));
    auto* contact = new TextLabel(contactName, AppFont::ui(11.5), TextLabel::Tone::Muted, this);
    contact->setMaximumWidth(sheetWidth - 36);
    contact->setText(contact->fontMetrics().elidedText(contactName, Qt::ElideRight, sheetWidth - 36));
    column->addWidget(contact);

    auto* fields = new QVBoxLayout();
    fields->setSpacing(8);
    m_name->setPlaceholderText(QStringLiteral("Deal name"));
    fields->addWidget(fieldFrame(m_name, this));
    auto* stageRow = new QHBoxLayout();
    stageRow->addWidget(new TextLabel(QStringLiteral("Stage"), AppFont::ui(12), TextLabel::Tone::Foreground, this));
    m_stage->addItems(AddDealSheetController::stages());
    m_stage->setCurrentText(m_controller->stage());
    stageRow->addWidget(m_stage);
    stageRow->addStretch(1);
    fields->addLayout(stageRow);
    m_value->setPlaceholderText(QStringLiteral("Value"));
    fields->addWidget(fieldFrame(m_value, this));
    column->addLayout(fields);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel->setTextFont(AppFont::ui(12));
    buttons->addWidget(m_cancel);
    m_add->setTextFont(AppFont::ui(12));
    m_add->setPadding(QMargins(12, 6, 12, 6));
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, m_controller, &AddDealSheetController::setName);
    connect(m_value, &QLineEdit::textChanged, m_controller, &AddDealSheetController::setValue);
    connect(m_stage, &QComboBox::currentTextChanged, m_controller, &AddDealSheetController::setStage);
    connect(m_controller, &AddDealSheetController::canSubmitChanged, this, &AddDealSheet::refreshAddButton);
    connect(m_controller, &AddDealSheetController::errorTextChanged, m_error, &MessageBar::setText);
    connect(m_error, &MessageBar::dismissRequested, m_controller, &AddDealSheetController::dismissError);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_controller->submit())
            accept();
    });
    refreshAddButton();
}

void AddDealSheet::refreshAddButton()
{
    m_add->setEnabled(m_controller->canSubmit());
}
