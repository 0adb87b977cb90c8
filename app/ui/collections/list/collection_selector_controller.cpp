/*
 * Keeps the collections chosen for something, proposes others that match the typed text, and
 * creates one when the typed name is new. Typing goes through setInput(), which reads the
 * proposals again; choosing a proposal or adding the text both end in addExisting(), which extends
 * the selection and clears the input. The selection and the proposals are held here, while the
 * collections themselves are read from the repository each time they are needed.
 */
#include "ui/collections/list/collection_selector_controller.h"

#include "data/repositories/collection_repository.h"
#include "services/bridge/ffi_service_policy.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QPointer>
#include <QVariantMap>

namespace vellumora {

CollectionSelectorController::CollectionSelectorController(
    CollectionRepository& repository, SnackBarHost& snackBars,
    std::function<QString(const char*)> translate, QObject* parent)
    : QObject(parent), repository_(repository), snackBars_(snackBars),
      translate_(std::move(translate))
{
}

// Emits selectionChanged() but not selectionEdited(), which is kept for edits made through this
// controller. An owner can thus answer selectionEdited() by setting the selection without starting
// a loop.
void CollectionSelectorController::setSelection(QList<Collection> collections)
{
    selection_ = std::move(collections);
    emit selectionChanged();
}

QVariantList CollectionSelectorController::chips() const
{
    QVariantList chips;
    for (const Collection& collection : selection_)
        chips.append(QVariantMap{{QStringLiteral("id"), collection.id()},
                                 {QStringLiteral("name"), collection.name()}});
    return chips;
}

bool CollectionSelectorController::isSelected(const QString& id) const
{
    return std::any_of(selection_.begin(), selection_.end(),
                       [&](const Collection& c) { return c.id() == id; });
}

QStringList CollectionSelectorController::options() const
{
    QStringList names;
    for (const Collection& collection : options_)
        names.append(collection.name());
    return names;
}

void CollectionSelectorController::setInput(const QString& text)
{
    if (text == input_)
        return;
    input_ = text;
    emit inputChanged();
    runDetached(refreshOptions());
}

QCoro::Task<void> CollectionSelectorController::refreshOptions()
{
    // Raised even for an empty input, so that clearing the text also outdates a read still under
    // way. If "a" and then "ab" are typed, the read for "a" finds generation 1 against 2 and drops
    // its result.
    const int generation = ++generation_;
    const QString wanted = input_.toLower();
    QList<Collection> found;
    if (!wanted.isEmpty()) {
        QPointer self(this);
        QList<Collection> all;
        try {
            all = co_await repository_.getCollections();
        } catch (const std::exception&) {
            // No proposals when the collections cannot be read.
        }
        if (!self || generation != generation_)
            co_return;
        // Matches anywhere in the name and ignores case: "fic" finds "Science Fiction".
        // Collections already selected are left out.
        for (const Collection& collection : all)
            if (collection.name().toLower().contains(wanted) && !isSelected(collection.id()))
                found.append(collection);
    }
    options_ = found;
    emit optionsChanged();
}

void CollectionSelectorController::choose(const QString& name)
{
    // The name must match a current proposal exactly, and the first of several with the same name
    // is taken.
    for (const Collection& collection : options_) {
        if (collection.name() == name) {
            addExisting(collection);
            // Must leave the loop at once: addExisting() clears the input, which can replace
            // options_ while the loop is still on it.
            return;
        }
    }
}

void CollectionSelectorController::addExisting(const Collection& collection)
{
    // A collection already selected changes nothing, and the typed text stays.
    if (isSelected(collection.id()))
        return;
    selection_.append(collection);
    emit selectionChanged();
    emit selectionEdited(selection_);
    // Comes last, since collection may refer into options_, which this call can replace.
    setInput(QString());
}

void CollectionSelectorController::addInput()
{
    runDetached(addFromText());
}

QCoro::Task<void> CollectionSelectorController::addFromText()
{
    const QString name = input_.trimmed();
    // One add at a time: a second Enter while the first is under way would create the
    // collection twice.
    if (name.isEmpty() || adding_)
        co_return;
    adding_ = true;
    QPointer self(this);
    std::exception_ptr failure;
    std::optional<Collection> chosen;
    try {
        const QList<Collection> all = co_await repository_.getCollections();
        for (const Collection& collection : all) {
            // Ignoring case, "Poetry" typed as " poetry " selects the existing collection instead
            // of creating another.
            if (collection.name().toLower() == name.toLower()) {
                chosen = collection;
                break;
            }
        }
        // Only a name that is known not to exist is created: when the collections cannot be
        // read, creating would make a second collection of a name that may exist.
        if (!chosen && self)
            chosen = co_await repository_.createCollection(name, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike, before the error is shown, so that the user can try
    // again.
    adding_ = false;
    if (failure) {
        snackBars_.error(LabelText::join(translate_(LabelText::kKey),
                                         translate_("error_creating_collection"),
                                         ffi_policy::errorText(failure)));
        co_return;
    }
    if (chosen)
        addExisting(*chosen);
}

void CollectionSelectorController::remove(const QString& id)
{
    selection_.erase(std::remove_if(selection_.begin(), selection_.end(),
                                    [&](const Collection& c) { return c.id() == id; }),
                     selection_.end());
    emit selectionChanged();
    emit selectionEdited(selection_);
}

} // namespace vellumora
