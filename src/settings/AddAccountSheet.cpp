#include "settings/AddAccountSheet.h"

#include "settings/AddAccountController.h"
#include "ui/AppFont.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddAccountSheet::AddAccountSheet(AddAccountController* controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_name(new QLineEdit(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_add(new QPushButton(QStringLiteral("Add"), this))
{
    setWindowTitle(QStringLiteral("Add WhatsApp account"));
    setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(new TextLabel(QStringLiteral("Add WhatsApp account"), AppFont::ui(13, QFont::DemiBold),
                                    TextLabel::Tone::Foreground, this));

    m_name->setPlaceholderText(QStringLiteral("Name (e.g. Remy Personal)"));
    m_name->setFixedWidth(300);
    m_name->setText(m_controller->name());
    layout->addWidget(m_name);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_add->setDefault(true);
    buttons->addWidget(m_add);
    layout->addLayout(buttons);

    connect(m_name, &QLineEdit::textEdited, m_controller, &AddAccountController::setName);
    connect(m_controller, &AddAccountController::nameChanged, this, &AddAccountSheet::refresh);
    connect(m_controller, &AddAccountController::canAddChanged, this, &AddAccountSheet::refresh);
    connect(m_add, &QPushButton::clicked, m_controller, &AddAccountController::add);
    connect(m_cancel, &QPushButton::clicked, m_controller, &AddAccountController::cancel);
    connect(m_controller, &AddAccountController::dismissRequested, this, [this] { QDialog::reject(); });
    refresh();
}

void AddAccountSheet::reject()
{
    m_controller->cancel();
}

void AddAccountSheet::refresh()
{
    if (m_name->text() != m_controller->name())
        m_name->setText(m_controller->name());
    m_add->setEnabled(m_controller->canAdd());
}
