#include "work/create/NewWorkContext.h"

#include "base/OutsideText.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"

Result<QString> NewWorkContext::save(LocalDB& db, const WorkContextDraft& draft, const QString& noun)
{
    WorkQueries work(db);
    // The look-up and the insert in one press: a context another program saves in between cannot be overwritten, and
    // is named like one found first.
    return db.press(QStringLiteral("Saving the work context"), [&]() -> Result<QString> {
        const QString slug = draft.slug.trimmed().toLower();
        if (const std::optional<WorkContextRow> holder = work.fetchWorkContextBySlug(draft.module, slug)) {
            const QString name = holder->title.trimmed().isEmpty() ? holder->id : holder->title;
            return Failure { QStringLiteral("Saving the %1 failed: the slug \"%2\" belongs to the %1 \"%3\"")
                                 .arg(noun, slug, OutsideText::line(name, OutsideText::wordUnits)) };
        }
        return work.insertWorkContext(draft, db.isoNow());
    });
}
