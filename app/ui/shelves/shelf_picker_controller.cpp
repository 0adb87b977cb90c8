/*
 * Holds the state of a sheet for picking shelves: the shelves, the selected ids, the search and
 * the form for a new shelf. The selection lives here and is pushed to the tree after each change,
 * while a click in the tree comes back through its toggled signal to toggleTag. Both ways of
 * closing lead to end(), which fixes the result once.
 */
#include "ui/shelves/shelf_picker_controller.h"

#include "data/repositories/tag_repository.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"

#include <QPointer>

namespace vellumora {

ShelfPickerController::ShelfPickerController(QList<Tag> tags, QSet<std::int64_t> selectedIds,
                                             TagRepository& repository, SnackBarHost& snackBars,
                                             bool hierarchical, QObject* parent)
    : QObject(parent), repository_(repository), snackBars_(snackBars), tags_(std::move(tags)),
      selectedIds_(std::move(selectedIds))
{
    tree_.setHierarchical(hierarchical);
    tree_.setTags(tags_);
    tree_.setSelectedIds(selectedIds_);
    connect(&tree_, &TagTreeModel::toggled, this, [this](const Tag& tag) { toggleTag(tag.id()); });
    debounce_.setSingleShot(true);
    debounce_.setInterval(kSearchDelayMs);
    connect(&debounce_, &QTimer::timeout, this, &ShelfPickerController::applySearch);
}

// The typed text is stored and signalled at once, while the filter waits: start() on a running
// timer begins the delay anew.
void ShelfPickerController::setSearchText(const QString& text)
{
    if (text == searchText_)
        return;
    searchText_ = text;
    debounce_.start();
    emit changed();
}

void ShelfPickerController::applySearch()
{
    // The trimmed text is compared, so typing a space after "art" does not filter the tree again.
    const QString query = searchText_.trimmed();
    if (query == searchQuery_)
        return;
    searchQuery_ = query;
    tree_.setSearchQuery(searchQuery_);
    emit changed();
}

void ShelfPickerController::clearSearch()
{
    debounce_.stop();
    searchText_.clear();
    searchQuery_.clear();
    tree_.setSearchQuery({});
    emit changed();
}

void ShelfPickerController::toggleTag(qint64 tagId)
{
    if (!selectedIds_.remove(tagId))
        selectedIds_.insert(tagId);
    tree_.setSelectedIds(selectedIds_);
    emit changed();
}

void ShelfPickerController::setShowCreateForm(bool show)
{
    if (show == showCreateForm_)
        return;
    showCreateForm_ = show;
    emit changed();
}

void ShelfPickerController::setNewTagName(const QString& name)
{
    if (name == newTagName_)
        return;
    newTagName_ = name;
    emit changed();
}

QVariantList ShelfPickerController::parentOptions() const
{
    QVariantList options;
    for (const Tag& tag : tags_) {
        if (tag.id() <= 0)
            continue;
        // The level is read from the path: "Fiction > Fantasy > Epic" splits into three parts and
        // gives 2, a top shelf gives 0.
        const int level = int(tag.fullPath().split(QStringLiteral(" > ")).size()) - 1;
        options.append(QVariantMap{{QStringLiteral("id"), qint64(tag.id())},
                                   {QStringLiteral("name"), tag.name()},
                                   {QStringLiteral("level"), level}});
    }
    return options;
}

// The old choice is cleared first, so 0 or an id that is not in the list leaves the top level
// chosen.
void ShelfPickerController::chooseParent(qint64 tagId)
{
    selectedParent_.reset();
    for (const Tag& tag : tags_)
        if (tagId > 0 && tag.id() == tagId) {
            selectedParent_ = tag;
            break;
        }
    emit changed();
}

void ShelfPickerController::createNewTag()
{
    runDetached(createTag());
}

QCoro::Task<void> ShelfPickerController::createTag()
{
    const QString name = newTagName_.trimmed();
    if (name.isEmpty() || creating_)
        co_return;
    const std::optional<std::int64_t> parentId =
        selectedParent_ ? std::optional<std::int64_t>(selectedParent_->id()) : std::nullopt;
    // Set before the wait, so a second call meanwhile returns at the check above.
    creating_ = true;
    emit changed();
    QPointer self(this);
    std::optional<Tag> created;
    QString failure;
    try {
        created = co_await repository_.createTag(name, parentId);
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    // self comes first, as closed_ can only be read while the controller exists. Once the sheet
    // has ended, its result is fixed and a late shelf no longer changes the selection.
    if (!self || closed_)
        co_return;
    creating_ = false;
    // The form keeps its name and parent after a failure, so the user can try again.
    if (!created) {
        snackBars_.error(failure);
        emit changed();
        co_return;
    }
    tags_.append(*created);
    selectedIds_.insert(created->id());
    newTagName_.clear();
    selectedParent_.reset();
    showCreateForm_ = false;
    tree_.setTags(tags_);
    tree_.setSelectedIds(selectedIds_);
    emit changed();
    snackBars_.success(created->fullPath());
}

// Walks tags_ rather than the id set, which has no order; a selected id without a shelf in the
// list adds no path. With nothing selected the result is an empty list, which differs from the
// nullopt of dismiss().
void ShelfPickerController::finish()
{
    QStringList paths;
    for (const Tag& tag : tags_)
        if (selectedIds_.contains(tag.id()))
            paths.append(tag.fullPath());
    end(paths);
}

void ShelfPickerController::dismiss()
{
    end(std::nullopt);
}

// The first call wins. The flag and the result are set before closed() is emitted, so a slot can
// read the result, and a slot that ends the sheet again changes nothing.
void ShelfPickerController::end(std::optional<QStringList> result)
{
    if (closed_)
        return;
    closed_ = true;
    debounce_.stop();
    result_ = std::move(result);
    emit closed();
}

} // namespace vellumora
