#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The form of a new deal: a required name, a stage from a fixed list and a free-text value. It writes nothing: "Add"
// hands the three texts, as typed, to `onSubmit`. Each presentation starts from a new controller, so nothing typed
// earlier comes back. The GUI thread only.
class AddDealSheetController final : public QObject
{
    Q_OBJECT

public:
    using Submit = std::function<void(const QString& name, const QString& stage, const QString& value)>;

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
    // Calls `onSubmit` with the untrimmed texts; false, and nothing called, while the name is blank.
    bool submit();

signals:
    void canSubmitChanged(bool canSubmit);
    void stageChanged(const QString& stage);

private:
    QString m_contactName;
    Submit m_onSubmit;
    QString m_name;
    QString m_stage;
    QString m_value;
};
