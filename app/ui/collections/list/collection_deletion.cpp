/*
 * Finds out what deleting a collection would take with it, puts the question to the user and turns
 * the reply into an outcome for the caller to act on. The preview is read first because it shapes
 * the dialog: its numbers decide whether removing the books is offered at all. A reply that is not
 * a plain true or false ends as cancelled.
 */
#include "ui/collections/list/collection_deletion.h"

#include "data/repositories/collection_repository.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/view_prompts.h"
#include "utils/locale/number_format.h"

#include <optional>

namespace vellumora {

QString toString(CollectionDeleteOutcome outcome)
{
    switch (outcome) {
    case CollectionDeleteOutcome::collectionOnly:
        return QStringLiteral("CollectionDeleteOutcome.collectionOnly");
    case CollectionDeleteOutcome::withBooks:
        return QStringLiteral("CollectionDeleteOutcome.withBooks");
    // Leaves the switch for the shared return, which also answers for a value outside the enum.
    case CollectionDeleteOutcome::cancelled:
        break;
    }
    return QStringLiteral("CollectionDeleteOutcome.cancelled");
}

// The locale is read from settings after the preview arrives, so settings must outlive that wait.
// The prompts may go meanwhile, which the QPointer shows.
QCoro::Task<CollectionDeleteOutcome> confirmCollectionDeletion(QPointer<ViewPrompts> prompts,
                                                               CollectionRepository& collections,
                                                               QString collectionId,
                                                               const ThemeProvider& settings)
{
    std::optional<CollectionDeletionPreview> preview;
    try {
        preview = co_await collections.getDeletionPreview(collectionId);
    } catch (const std::exception&) {
        // Without the numbers the dialog still lets the collection go alone.
    }
    if (!prompts)
        co_return CollectionDeleteOutcome::cancelled;
    // A failed preview and one with a total of 0 look alike from here on: args then holds hasBooks
    // false and no numbers.
    const bool hasBooks = preview && preview->total() > 0;
    QVariantMap args{{QStringLiteral("hasBooks"), hasBooks}};
    if (hasBooks) {
        args.insert(QStringLiteral("toDelete"), qint64(preview->toDelete()));
        args.insert(QStringLiteral("toKeep"), qint64(preview->toKeep()));
        args.insert(QStringLiteral("summary"),
                    TranslationService::translate(
                        settings.locale(), QStringLiteral("delete_collection_preview_summary"),
                        {{QStringLiteral("to_delete"),
                          NumberFormat::count(preview->toDelete(), settings.locale())},
                         {QStringLiteral("to_keep"),
                          NumberFormat::count(preview->toKeep(), settings.locale())}}));
    }
    const std::optional<QVariant> answer =
        co_await prompts->ask(QStringLiteral("deleteCollection"), args);
    if (!answer || answer->typeId() != QMetaType::Bool)
        co_return CollectionDeleteOutcome::cancelled;
    // A true counts only when the books were offered: with hasBooks false it still gives
    // collectionOnly, so books are not removed without their numbers having been shown.
    co_return hasBooks && answer->toBool() ? CollectionDeleteOutcome::withBooks
                                           : CollectionDeleteOutcome::collectionOnly;
}

} // namespace vellumora
