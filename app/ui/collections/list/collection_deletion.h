#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

namespace vellumora {

class CollectionRepository;
class ThemeProvider;
class ViewPrompts;

// What the user chose in the deletion dialog; the caller carries it out.
enum class CollectionDeleteOutcome {
    cancelled,      // nothing is deleted
    collectionOnly, // the collection goes, its books stay in the library
    withBooks,      // the collection goes with the books its preview counts as removed
};

// "CollectionDeleteOutcome.withBooks" and so on.
QString toString(CollectionDeleteOutcome outcome);

// Asks the core what a deletion with books would remove and keep, then asks the user through
// `prompts` (kind "deleteCollection", args {hasBooks, toDelete, toKeep, summary}); the view
// answers true when the books go too, false when only the collection goes, and dismisses for
// cancel or a tap outside. The choice of the books is offered only when the preview counts some;
// a preview that cannot be read leaves it out. Prompts gone before the dialog could open (the
// screen closed): cancelled. Deletes nothing itself.
QCoro::Task<CollectionDeleteOutcome> confirmCollectionDeletion(QPointer<ViewPrompts> prompts,
                                                               CollectionRepository& collections,
                                                               QString collectionId,
                                                               const ThemeProvider& settings);

} // namespace vellumora
