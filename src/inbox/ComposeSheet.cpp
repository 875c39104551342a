#include "inbox/ComposeSheet.h"

#include "base/Channel.h"
#include "inbox/ComposeController.h"
#include "ui/AppFont.h"
#include "ui/MessageBar.h"
#include "ui/TextLabel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int sheetWidth = 420;
constexpr int inset = 22;
constexpr int minMessageLines = 2;
constexpr int maxMessageLines = 6;

TextLabel* fieldLabel(const QString& text, QWidget* parent)
{
    return new TextLabel(text, AppFont::ui(10.5, QFont::Medium), TextLabel::Tone::Muted, parent);
}
} // namespace

ComposeSheet::ComposeSheet(ComposeController* controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_error(new MessageBar(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_queue(new QPushButton(QStringLiteral("Queue draft"), this))
{
    setWindowTitle(QStringLiteral("New message"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(12);
    layout->addWidget(new TextLabel(QStringLiteral("New message"), AppFont::ui(16, QFont::DemiBold),
                                    TextLabel::Tone::Foreground, this));

    const QList<Account>& accounts = m_controller->accounts();
    if (accounts.isEmpty()) {
        layout->addWidget(new TextLabel(QStringLiteral("Connect an account in Settings first."), AppFont::ui(12),
                                        TextLabel::Tone::Muted, this));
    } else {
        layout->addWidget(fieldLabel(QStringLiteral("Account"), this));
        m_picker = new QComboBox(this);
        for (const Account& account : accounts)
            m_picker->addItem(pickerTitle(account.name, channelName(channelOf(account))), account.id);
        layout->addWidget(m_picker);

        layout->addWidget(fieldLabel(QStringLiteral("To"), this));
        m_recipient = new QLineEdit(this);
        m_recipient->setText(m_controller->recipient());
        layout->addWidget(m_recipient);

        layout->addWidget(fieldLabel(QStringLiteral("Message"), this));
        m_message = new QPlainTextEdit(this);
        m_message->setPlaceholderText(QStringLiteral("Type your message\u2026"));
        m_message->setPlainText(m_controller->message());
        m_message->setTabChangesFocus(true);
        m_message->installEventFilter(this);
        layout->addWidget(m_message);

        layout->addWidget(new TextLabel(QStringLiteral("Queues a draft \u2014 you approve it before it sends."),
                                        AppFont::ui(10.5), TextLabel::Tone::Muted, this));

        connect(m_picker, &QComboBox::activated, this,
                [this](int index) { m_controller->setAccountId(m_picker->itemData(index).toUuid()); });
        connect(m_recipient, &QLineEdit::textEdited, m_controller, &ComposeController::setRecipient);
        connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
            m_controller->setMessage(m_message->toPlainText());
            fitMessageHeight();
        });
        fitMessageHeight();
    }

    m_error->setText(m_controller->errorText());
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_queue->setDefault(true);
    buttons->addWidget(m_queue);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, m_controller, &ComposeController::cancel);
    connect(m_queue, &QPushButton::clicked, m_controller, &ComposeController::queueDraft);
    connect(m_controller, &ComposeController::validityChanged, this, &ComposeSheet::refresh);
    connect(m_controller, &ComposeController::accountIdChanged, this, &ComposeSheet::refresh);
    connect(m_controller, &ComposeController::dismissRequested, this, [this] { QDialog::reject(); });
    connect(m_controller, &ComposeController::errorTextChanged, this,
            [this] { m_error->setText(m_controller->errorText()); });
    connect(m_error, &MessageBar::dismissRequested, m_controller, &ComposeController::dismissError);
    refresh();
}

QString ComposeSheet::pickerTitle(const QString& accountName, const QString& channelFullName)
{
    return accountName + QStringLiteral(" \u00B7 ") + channelFullName;
}

void ComposeSheet::reject()
{
    m_controller->cancel();
}

void ComposeSheet::refresh()
{
    m_queue->setEnabled(m_controller->isValid());
    if (!m_picker)
        return;
    // The picker shows the picked account, or the first one while none is picked.
    const std::optional<Account> account = m_controller->account();
    const int index = account ? m_picker->findData(account->id) : -1;
    if (index >= 0 && index != m_picker->currentIndex())
        m_picker->setCurrentIndex(index);
    m_recipient->setPlaceholderText(m_controller->recipientPlaceholder());
}

bool ComposeSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the message submits like in the other fields; Shift or Alt with Return starts a new line.
    if (watched == m_message && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (isReturn && !(key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
            if (m_queue->isEnabled())
                m_queue->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ComposeSheet::fitMessageHeight()
{
    // Grows with its lines from two to six; past six it scrolls.
    const int lines = std::clamp(int(m_message->document()->size().height()), minMessageLines, maxMessageLines);
    const QMargins margins = m_message->contentsMargins();
    const int documentMargin = int(m_message->document()->documentMargin());
    m_message->setFixedHeight(lines * QFontMetrics(m_message->font()).lineSpacing() + 2 * documentMargin + margins.top()
                              + margins.bottom());
}
