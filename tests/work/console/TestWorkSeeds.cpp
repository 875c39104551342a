#include "TestRegistry.h"

#include "base/OutsideText.h"
#include "work/console/WorkSeeds.h"

#include <QtTest>

namespace {
using namespace Qt::StringLiterals;
} // namespace

class TestWorkSeeds final : public QObject
{
    Q_OBJECT

private slots:
    void rowsBecomeSeedsWithTheirFallbacks()
    {
        WorkContextRow context { u"ctx:1"_s, u"ops"_s,  QString(), u"slug-1"_s, u"T"_s, QString(), u"needs review"_s,
                                 QString(),  QString(), QString(), 5,           0,      2 };
        WorkContextSeed seed = WorkSeeds::context(context);
        QCOMPARE(seed.group, u"Needs Review"_s);
        QCOMPARE(seed.subtitle, u"slug-1"_s);
        QCOMPARE(seed.meta, u"2 agents"_s);
        context.kind = u"hIRING pipeline"_s;
        context.liveAgents = 0;
        seed = WorkSeeds::context(context);
        QCOMPARE(seed.group, u"Hiring Pipeline"_s);
        QCOMPARE(seed.meta, u"5 open"_s);
        context.openItems = 0;
        QCOMPARE(WorkSeeds::context(context).meta, u"0 open"_s);
        context.status.clear();
        context.kind = u" "_s;
        QCOMPARE(WorkSeeds::context(context).group, u"Other"_s);
        // A context stored without a title is named by its slug, else its id, never shown blank.
        QCOMPARE(WorkSeeds::context(context).title, u"T"_s);
        context.title = u" "_s;
        QCOMPARE(WorkSeeds::context(context).title, u"slug-1"_s);
        context.slug.clear();
        QCOMPARE(WorkSeeds::context(context).title, u"ctx:1"_s);
        // Bidirectional controls in a stored title or subtitle cannot reorder what shows, nor controls break it.
        context.title = u"Invoice \u202Elive\u202C review\tnow\u2067"_s;
        context.subtitle = u"sub \u202Etxet\n"_s;
        seed = WorkSeeds::context(context);
        QCOMPARE(seed.title, u"Invoice live review now"_s);
        QCOMPARE(seed.subtitle, u"sub txet "_s);
        QCOMPARE(WorkSeeds::contextTitle(context), seed.title);

        // A work item stored without a title reads "Untitled" on its card and rows.
        WorkItemRecord item;
        item.title = u"  "_s;
        QCOMPARE(WorkSeeds::item(item).title, u"Untitled"_s);
        item.title = u"Call the bank"_s;
        QCOMPARE(WorkSeeds::item(item).title, u"Call the bank"_s);

        WorkDecisionRecord decision;
        QCOMPARE(WorkSeeds::decision(decision).proposal, u"Decision needs review."_s);
        decision.rationale = u"why"_s;
        QCOMPARE(WorkSeeds::decision(decision).proposal, u"why"_s);

        WorkMemoryRecord memory;
        memory.owner = u"Remy"_s;
        QCOMPARE(WorkSeeds::memory(memory).source, u"Remy"_s);
        memory.confidence = u"0.8"_s;
        QCOMPARE(WorkSeeds::memory(memory).source, u"0.8"_s);

        WorkMessageRecord message;
        message.id = u"m1"_s;
        message.role = u"REMY"_s;
        WorkChatSeed chat = WorkSeeds::chat(message);
        QCOMPARE(chat.speaker, u"Remy"_s);
        QVERIFY(chat.isOwner);
        message.role = u"assistant"_s;
        message.speaker = u"JexAI"_s;
        chat = WorkSeeds::chat(message);
        QCOMPARE(chat.speaker, u"JexAI"_s);
        QVERIFY(!chat.isOwner);

        // The same row read twice gives the same record, so its row on screen is kept.
        WorkEvidenceRecord evidence { u"ev:1"_s, {}, {}, u"log"_s, u"Title"_s, QString(), u"file:///x"_s, {}, {} };
        QCOMPARE(WorkSeeds::evidence(evidence), WorkSeeds::evidence(evidence));
        QCOMPARE(WorkSeeds::evidence(evidence).source, u"file:///x"_s);
        QCOMPARE(WorkSeeds::evidence(evidence).id, u"ev:1"_s);
    }

    // Any writer of the shared tables titles items, decisions and evidence: an override in a title cannot reorder
    // its row ("evil-prod" shown as "dorp-live"), a line break cannot split it, and a megabyte is not kept to be
    // laid out.
    void titlesAreBoundedPlainLines()
    {
        const QString stored = u"\u202Eevil-prod\u202C\n\u2066run\u2069"_s;
        const QString shown = u"evil-prod run"_s;
        WorkItemRecord item;
        item.title = stored;
        QCOMPARE(WorkSeeds::item(item).title, shown);
        QCOMPARE(WorkSeeds::itemTitle(item), shown);
        WorkDecisionRecord decision;
        decision.title = stored;
        QCOMPARE(WorkSeeds::decision(decision).title, shown);
        WorkEvidenceRecord evidence;
        evidence.title = stored;
        QCOMPARE(WorkSeeds::evidence(evidence).title, shown);

        item.title = u"x"_s.repeated(1 << 20);
        const QString bounded = WorkSeeds::itemTitle(item);
        QCOMPARE(bounded.size(), OutsideText::shownUnits + 1);
        QVERIFY(bounded.endsWith(QChar(0x2026)));
    }
};

PAVONET_TEST_CLASS(TestWorkSeeds)
#include "TestWorkSeeds.moc"
