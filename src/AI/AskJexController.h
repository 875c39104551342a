#pragma once

#include "AI/AssistantCall.h"
#include "db/CRMRows.h"
#include "db/InboxRows.h"
#include "db/MessageRows.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class JexAI;
class LocalDB;

// The ask-about-a-contact sheet's state: one free-form question about one contact, answered only from its newest
// messages, its first notes and the curated memory. Nothing is sent and nothing is stored. One question at a time;
// closing the sheet (destroying this) stops a question still being answered. GUI thread only.
class AskJexController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int threadRows = 40;
    static constexpr int noteCount = 6;

    // The assistant and the connection outlive the controller.
    AskJexController(const JexAI& ai, LocalDB& db, const ContactRow& contact, const QList<NoteRow>& notes,
                     QObject* parent = nullptr);
    ~AskJexController() override;

    const ContactRow& contact() const { return m_contact; }
    QString question() const { return m_question; }
    void setQuestion(const QString& question);
    const std::optional<QString>& answer() const { return m_answer; }
    const std::optional<QString>& error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool canAsk() const;

    QString title() const;
    // Names the back-end that would answer, read when drawn.
    QString subtitle() const;
    static QString instructions();
    // "Me" for outgoing rows, the contact's name for the others; empty bodies still give a line.
    static QString threadText(const QList<UnifiedMsgRow>& rows, const QString& contactName);
    static QString notesText(const QList<NoteRow>& notes);
    static QString prompt(const QString& contactName, const QString& notes, const QString& thread,
                          const QString& question);

    // Answers the trimmed question; does nothing while busy or for a blank question.
    void ask();

signals:
    void changed();

private:
    const JexAI& m_ai;
    LocalDB& m_db;
    ContactRow m_contact;
    QList<NoteRow> m_notes;
    QString m_question;
    std::optional<QString> m_answer;
    std::optional<QString> m_error;
    bool m_busy = false;
    AssistantCall m_call;
};
