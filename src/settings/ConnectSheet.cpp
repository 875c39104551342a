#include "settings/ConnectSheet.h"

#include "settings/ConnectSheetController.h"
#include "ui/AppFont.h"
#include "ui/MessageBar.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ConnectSheet::ConnectSheet(ConnectSheetController* controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_error(new MessageBar(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_connect(new QPushButton(QStringLiteral("Connect"), this))
{
    setWindowTitle(m_controller->title());
    setWindowModality(Qt::WindowModal);
    setFixedWidth(m_controller->width());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(12);
    layout->addWidget(
        new TextLabel(m_controller->title(), AppFont::ui(16, QFont::DemiBold), TextLabel::Tone::Foreground, this));
    auto* hint = new TextLabel(QString(), AppFont::ui(11.5), TextLabel::Tone::Muted, this);
    hint->setTextFormat(Qt::MarkdownText);
    hint->setText(m_controller->hint());
    hint->setWordWrap(true);
    layout->addWidget(hint);

    const QList<ConnectField> fields = m_controller->fields();
    for (int i = 0; i < int(fields.size()); ++i) {
        const ConnectField& field = fields.at(i);
        auto* group = new QVBoxLayout;
        group->setSpacing(4);
        if (!field.label.isEmpty())
            group->addWidget(
                new TextLabel(field.label, AppFont::ui(10.5, QFont::Medium), TextLabel::Tone::Muted, this));
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(field.placeholder);
        if (field.secret)
            edit->setEchoMode(QLineEdit::Password);
        connect(edit, &QLineEdit::textEdited, m_controller,
                [this, i](const QString& text) { m_controller->setValue(i, text); });
        m_fields << edit;
        group->addWidget(edit);
        layout->addLayout(group);
    }
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_connect->setDefault(true);
    buttons->addWidget(m_connect);
    layout->addLayout(buttons);

    connect(m_connect, &QPushButton::clicked, m_controller, &ConnectSheetController::connectAccount);
    connect(m_cancel, &QPushButton::clicked, m_controller, &ConnectSheetController::cancel);
    connect(m_controller, &ConnectSheetController::canConnectChanged, this, &ConnectSheet::refresh);
    connect(m_controller, &ConnectSheetController::busyChanged, this, &ConnectSheet::refresh);
    connect(m_controller, &ConnectSheetController::errorTextChanged, this, &ConnectSheet::refresh);
    connect(m_error, &MessageBar::dismissRequested, this, [this] { m_error->setText(QString()); });
    connect(m_controller, &ConnectSheetController::dismissRequested, this, [this] { QDialog::reject(); });
    refresh();
}

void ConnectSheet::reject()
{
    m_controller->cancel();
}

void ConnectSheet::refresh()
{
    // A disabled default button also leaves Return without effect.
    m_connect->setEnabled(m_controller->canConnect());
    // While the secret store works the typed values stay as they are, for a retry if it fails.
    const bool busy = m_controller->busy();
    m_connect->setText(busy ? QStringLiteral("Connecting\u2026") : QStringLiteral("Connect"));
    for (QLineEdit* field : std::as_const(m_fields))
        field->setReadOnly(busy);
    m_error->setText(m_controller->errorText());
    // A window does not take the height its wrapped hint and message need at its fixed width by itself: without
    // this the failure of a connect showed cut to its first line.
    setFixedHeight(layout()->totalHeightForWidth(width()));
}
