#include "AI/AskJexController.h"

#include "AI/JexAI.h"
#include "db/CRMQueries.h"
#include "db/MessageQueries.h"

AskJexController::AskJexController(const JexAI& ai, LocalDB& db, const ContactRow& contact, const QList<NoteRow>& notes,
                                   QObject* parent)
    : QObject(parent)
    , m_ai(ai)
    , m_db(db)
    , m_contact(contact)
    , m_notes(notes)
{
}

AskJexController::~AskJexController()
{
    m_call.cancel();
}

void AskJexController::setQuestion(const QString& question)
{
    if (question == m_question)
        return;
    m_question = question;
    emit changed();
}

bool AskJexController::canAsk() const
{
    return !m_busy && !m_question.trimmed().isEmpty();
}

QString AskJexController::title() const
{
    return QStringLiteral("Ask Jex about ") + m_contact.name;
}

QString AskJexController::subtitle() const
{
    return QStringLiteral("Grounded in the local thread + notes \u00B7 ")
        + m_ai.availableName().value_or(QStringLiteral("no AI backend"));
}

QString AskJexController::instructions()
{
    return QStringLiteral("You are Jex, answering questions about one CRM contact using ONLY the provided local "
                          "context. Be concise and concrete. If the context doesn't answer the question, say so "
                          "plainly \u2014 never invent facts, dates, or commitments.");
}

QString AskJexController::threadText(const QList<UnifiedMsgRow>& rows, const QString& contactName)
{
    QStringList lines;
    for (const UnifiedMsgRow& row : rows)
        lines << (row.direction == QLatin1String("OUT") ? QStringLiteral("Me") : contactName) + QStringLiteral(": ")
                + row.body;
    return lines.join(QLatin1Char('\n'));
}

QString AskJexController::notesText(const QList<NoteRow>& notes)
{
    QStringList lines;
    for (const NoteRow& note : notes.mid(0, noteCount))
        lines << QStringLiteral("- ") + note.body;
    return lines.join(QLatin1Char('\n'));
}

QString AskJexController::prompt(const QString& contactName, const QString& notes, const QString& thread,
                                 const QString& question)
{
    return QStringLiteral("Contact: ") + contactName + QStringLiteral("\nNotes:\n")
        + (notes.isEmpty() ? QStringLiteral("(none)") : notes) + QStringLiteral("\n\nRecent thread:\n")
        + (thread.isEmpty() ? QStringLiteral("(no messages)") : thread) + QStringLiteral("\n\nQuestion: ") + question;
}

void AskJexController::ask()
{
    const QString question = m_question.trimmed();
    if (question.isEmpty() || m_busy)
        return;
    m_busy = true;
    m_error.reset();
    emit changed();

    // The newest messages, oldest first: what was said lately is what a question is about.
    const QList<UnifiedMsgRow> rows = MessageQueries(m_db).fetchUnifiedThread(m_contact.id, threadRows);
    const QString instructions = AskJexController::instructions() + CRMQueries(m_db).memorySnapshot(m_contact.id);
    const QString text = prompt(m_contact.name, notesText(m_notes), threadText(rows, m_contact.name), question);
    m_call = m_ai.respond(instructions, text, this, [this](Result<QString> answer) {
        if (answer.ok())
            m_answer = answer.value();
        else
            m_error = answer.error();
        m_busy = false;
        emit changed();
    });
}
