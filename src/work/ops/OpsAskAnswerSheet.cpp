#include "work/ops/OpsAskAnswerSheet.h"

#include "ui/AppFont.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/ThemeTint.h"
#include "work/kit/WorkText.h"
#include "work/ops/OpsHomeController.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

OpsAskAnswerSheet::OpsAskAnswerSheet(OpsHomeController* controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setWindowTitle(QStringLiteral("Answer Ask"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    // The sheet may stay open through a switch of appearance: its fill follows.
    ThemeTint::setColor(this, QPalette::Window, QorvTheme::panel());
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(14);
    layout->addWidget(
        new WorkText(QStringLiteral("Answer Ask"), AppFont::ui(16, QFont::DemiBold), QorvTheme::foreground(), 1, this));
    const QString question = controller->answeringAsk() ? controller->answeringAsk()->question : QString();
    layout->addWidget(new WorkText(question, AppFont::ui(12.5, QFont::Medium), QorvTheme::foreground(), 3, this));
    m_answer = new QPlainTextEdit(controller->answerText(), this);
    m_answer->setFont(AppFont::ui(12));
    m_answer->setFixedHeight(130);
    m_answer->setTabChangesFocus(true);
    layout->addWidget(m_answer);
    // A refused save is told here, where it was pressed.
    auto* error = new WorkText({}, AppFont::ui(11), QorvTheme::systemRed(), 0, this);
    error->setObjectName(QStringLiteral("answerError"));
    error->hide();
    layout->addWidget(error);
    connect(controller, &OpsHomeController::errorOccurred, error, [error](const QString& message) {
        error->setText(message);
        error->show();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new PillButton(QStringLiteral("Cancel"), PillButton::secondaryColors(), this);
    m_save = new PillButton(QStringLiteral("Save Answer"), PillButton::primaryColors(), this);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    const auto sync = [this] {
        m_controller->setAnswerText(m_answer->toPlainText());
        m_save->setEnabled(!m_answer->toPlainText().trimmed().isEmpty());
    };
    connect(m_answer, &QPlainTextEdit::textChanged, this, sync);
    sync();
    connect(cancel, &QAbstractButton::clicked, this, &OpsAskAnswerSheet::reject);
    connect(m_save, &QAbstractButton::clicked, m_controller, [this] { m_controller->saveAnswer(); });
}

void OpsAskAnswerSheet::reject()
{
    m_controller->cancelAnswer();
}
