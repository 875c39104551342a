#include "inbox/inspector/AddDealSheetController.h"

AddDealSheetController::AddDealSheetController(const QString& contactName, Submit onSubmit, QObject* parent)
    : QObject(parent)
    , m_contactName(contactName)
    , m_onSubmit(std::move(onSubmit))
    , m_stage(stages().first())
{
}

const QStringList& AddDealSheetController::stages()
{
    static const QStringList all { QStringLiteral("New"),      QStringLiteral("Qualified"),
                                   QStringLiteral("Proposal"), QStringLiteral("Negotiation"),
                                   QStringLiteral("Won"),      QStringLiteral("Lost") };
    return all;
}

void AddDealSheetController::setName(const QString& name)
{
    const bool could = canSubmit();
    m_name = name;
    if (canSubmit() != could)
        emit canSubmitChanged(canSubmit());
}

void AddDealSheetController::setStage(const QString& stage)
{
    if (stage == m_stage || !stages().contains(stage))
        return;
    m_stage = stage;
    emit stageChanged(m_stage);
}

void AddDealSheetController::setValue(const QString& value)
{
    m_value = value;
}

bool AddDealSheetController::canSubmit() const
{
    // QString::trimmed() removes white space and line breaks at both ends.
    return !m_name.trimmed().isEmpty();
}

bool AddDealSheetController::submit()
{
    if (!canSubmit())
        return false;
    const Result<void> stored = m_onSubmit ? m_onSubmit(m_name, m_stage, m_value) : Result<void>();
    setErrorText(stored.error());
    return stored.ok();
}

void AddDealSheetController::dismissError()
{
    setErrorText(QString());
}

void AddDealSheetController::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged(m_errorText);
}
