#pragma once

#include "base/Result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The form of a new deal: a required name, a stage from a fixed list and a free-text value. It writes nothing: "Add"
// hands the three texts, as typed, to `onSubmit`, which stores the deal; a deal that could not be stored keeps the
// form as it was, with the reason in errorText(), for another press. Each presentation starts from a new controller,
// so nothing typed earlier comes back. The GUI thread only.
class AddDealSheetController final : public QObject
{
    Q_OBJECT

public:
    using Submit = std::function<Result<void>(const QString& name, const QString& stage, const QString& value)>;

    AddDealSheetController(const QString& contactName, Submit onSubmit, QObject* parent = nullptr);

    // "New", "Qualified", "Proposal", "Negotiation", "Won", "Lost".
    static const QStringList& stages();

    const QString& contactName() const { return m_contactName; }
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QString& stage() const { return m_stage; }
    // A text outside the list is ignored.
    void setStage(const QString& stage);
    const QString& value() const { return m_value; }
    void setValue(const QString& value);

    // A name that is not blank after trimming white space and line breaks.
    bool canSubmit() const;
    // Calls `onSubmit` with the untrimmed texts; true once it stored the deal. False, and nothing called, while the
    // name is blank; false, with errorText() set, when it did not store it.
    bool submit();
    // Why the last submission stored nothing; empty when it did, or before any.
    const QString& errorText() const { return m_errorText; }
    void dismissError();

signals:
    void canSubmitChanged(bool canSubmit);
    void stageChanged(const QString& stage);
    void errorTextChanged(const QString& errorText);

private:
    void setErrorText(const QString& text);

    QString m_contactName;
    Submit m_onSubmit;
    QString m_name;
    QString m_stage;
    QString m_value;
    QString m_errorText;
};
