/*
 * Loads the shelves, asks the user through prompts, writes the answers to the repository and loads
 * again. A row command turns its row number into a copy of the shelf and starts a coroutine, which
 * builds the prompt's arguments, waits for the answer and hands the write to writeThenReload to
 * report the outcome. The page may be destroyed during a wait, so coroutines that go on using it
 * hold a QPointer and test it first. Negative ids mark name-only entries, which have no record in
 * the repository and are written and deleted differently.
 */
#include "ui/shelves/shelf_management_controller.h"

#include "data/repositories/tag_repository.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QPointer>

#include <stdexcept>

namespace vellumora {

namespace {

// Drops the Tag that a creation returns, so that writeThenReload, which takes a Task<void>, can
// await it like the other writes. An exception from the call passes through to the awaiting
// coroutine.
QCoro::Task<void> awaitTag(QCoro::Task<Tag> call)
{
    co_await std::move(call);
}

} // namespace

// prompts_ is a QObject child, so Qt deletes it with the controller. The first load starts here,
// so whoever makes the page need not call reload().
ShelfManagementController::ShelfManagementController(ShelfScreenDeps deps, QObject* parent)
    : QObject(parent), d_(std::move(deps)), prompts_(new ViewPrompts(this))
{
    reload();
}

ShelfManagementController::~ShelfManagementController() = default;

QString ShelfManagementController::text(const char* key) const
{
    return d_.text(key);
}

// Loading is tested before the error and the error before the list, so a failed reload gives
// "error" even while rows_ still holds the earlier shelves.
QString ShelfManagementController::state() const
{
    if (loading_)
        return QString::fromLatin1("loading");
    if (error_)
        return QString::fromLatin1("error");
    return tags().isEmpty() ? QString::fromLatin1("empty") : QString::fromLatin1("ready");
}

QString ShelfManagementController::nameError(const QString& name) const
{
    return d_.nameError(name);
}

void ShelfManagementController::reload()
{
    runDetached(load());
}

// Sets the flags and signals before the wait, so a reload shows "loading" too. The result or the
// error text stays in locals until self has been tested, because the controller may be gone when
// getTags() returns.
QCoro::Task<void> ShelfManagementController::load()
{
    loading_ = true;
    error_.reset();
    emit changed();
    QPointer self(this);
    // Still without a value after the try block means the load threw; an empty list of shelves is
    // a success.
    std::optional<QList<Tag>> loaded;
    QString failure;
    try {
        loaded = co_await d_.tags.getTags();
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    if (!self)
        co_return;
    loading_ = false;
    if (loaded) {
        rows_.setTags(std::move(*loaded));
    } else {
        // The earlier shelves stay for the next successful load to replace.
        error_ = failure;
        // error_ decides the state and is cleared by the next load, while errorText_ keeps its
        // text until another failure replaces it.
        errorText_ = failure;
    }
    emit changed();
}

// Goes through tagIndex because rows are in tree order and tags in list order. The caller gets a
// copy, which stays valid when a reload replaces the list while a prompt is open. A row outside
// the list, such as -1, gives nullopt.
std::optional<Tag> ShelfManagementController::shelfAt(int row) const
{
    if (row < 0 || row >= rows_.rows().size())
        return std::nullopt;
    return tags()[rows_.rows()[row].tagIndex];
}

bool ShelfManagementController::hasChildren(const Tag& shelf) const
{
    for (const Tag& t : tags())
        if (t.parentId() == shelf.id())
            return true;
    return false;
}

void ShelfManagementController::createAtRoot()
{
    runDetached(createShelf(std::nullopt));
}

void ShelfManagementController::onShelfAt(int row,
                                          QCoro::Task<void> (ShelfManagementController::*step)(Tag))
{
    if (const auto shelf = shelfAt(row))
        runDetached((this->*step)(*shelf));
}

void ShelfManagementController::showActions(int row)
{
    onShelfAt(row, &ShelfManagementController::actionsFor);
}

void ShelfManagementController::edit(int row)
{
    onShelfAt(row, &ShelfManagementController::renameShelf);
}

void ShelfManagementController::move(int row)
{
    onShelfAt(row, &ShelfManagementController::moveShelf);
}

// Does not go through onShelfAt, because createShelf takes an optional parent and so does not
// match the type of a step.
void ShelfManagementController::addChild(int row)
{
    if (const auto shelf = shelfAt(row))
        runDetached(createShelf(*shelf));
}

void ShelfManagementController::remove(int row)
{
    onShelfAt(row, &ShelfManagementController::deleteShelf);
}

QString ShelfManagementController::kind(Prompt prompt)
{
    switch (prompt) {
    case Prompt::Form:
        return QString::fromLatin1("shelfForm");
    case Prompt::Actions:
        return QString::fromLatin1("shelfActions");
    case Prompt::Move:
        return QString::fromLatin1("moveShelf");
    case Prompt::Delete:
        return QString::fromLatin1("confirmDelete");
    }
    return {};
}

std::string ShelfManagementController::notListed()
{
    return "Exception: the shelf is no longer listed";
}

QVariantMap ShelfManagementController::createArgs(const std::optional<Tag>& parent) const
{
    return {{QString::fromLatin1("title"), text("create_shelf")},
            {QString::fromLatin1("confirm"), text("create")},
            {QString::fromLatin1("name"), QString()},
            {QString::fromLatin1("parentLine"),
             parent ? LabelText::join(text(LabelText::kKey), text("parent"), parent->fullPath())
                    : QString()}};
}

QVariantMap ShelfManagementController::renameArgs(const Tag& shelf) const
{
    return {{QString::fromLatin1("title"), text("edit_shelf")},
            {QString::fromLatin1("confirm"), text("save")},
            {QString::fromLatin1("name"), shelf.name()}};
}

// The candidates go out in the order given, because the answer comes back as a position in this
// same list.
QVariantMap ShelfManagementController::moveArgs(const Tag& shelf,
                                                const QList<Tag>& candidates) const
{
    QVariantList shown;
    for (const Tag& t : candidates)
        shown.append(QVariantMap{{QString::fromLatin1("path"), t.fullPath()},
                                 {QString::fromLatin1("hasChildren"), hasChildren(t)}});
    return {{QString::fromLatin1("moving"),
             LabelText::join(text(LabelText::kKey), text("moving"), shelf.name())},
            {QString::fromLatin1("candidates"), shown}};
}

// The warning is blank unless the loaded list holds a direct child of the shelf.
QVariantMap ShelfManagementController::deleteArgs(const Tag& shelf) const
{
    return {{QString::fromLatin1("title"), text("delete_shelf")},
            {QString::fromLatin1("message"), text("confirm_delete") + QString::fromLatin1(" \"") +
                                                 shelf.name() + QString::fromLatin1("\"?")},
            {QString::fromLatin1("confirm"), text("delete")},
            {QString::fromLatin1("warning"),
             hasChildren(shelf) ? text("delete_with_children_warning") : QString()}};
}

void ShelfManagementController::succeed(Change change)
{
    // Shown as the texts stand: nothing is put into them.
    d_.snackBars.success(text(change == Change::Created   ? "shelf_created"
                              : change == Change::Updated ? "shelf_updated"
                                                          : "shelf_deleted"));
}

namespace {

enum class ShelfAction { None, Edit, Move, AddChild, Delete };

// No answer and an unknown string both become None, for which actionsFor does nothing.
ShelfAction actionOf(const std::optional<QVariant>& answer)
{
    if (!answer)
        return ShelfAction::None;
    const QString action = answer->toString();
    if (action == QLatin1String("edit"))
        return ShelfAction::Edit;
    if (action == QLatin1String("move"))
        return ShelfAction::Move;
    if (action == QLatin1String("addChild"))
        return ShelfAction::AddChild;
    if (action == QLatin1String("delete"))
        return ShelfAction::Delete;
    return ShelfAction::None;
}

QVariantMap actionsArgs(const Tag& shelf, bool hasChildren)
{
    return {{QString::fromLatin1("name"), shelf.name()},
            {QString::fromLatin1("hasChildren"), hasChildren}};
}

} // namespace

QCoro::Task<void> ShelfManagementController::actionsFor(Tag shelf)
{
    QPointer self(this);
    const QVariantMap args = actionsArgs(shelf, hasChildren(shelf));
    const std::optional<QVariant> answer = co_await prompts_->ask(kind(Prompt::Actions), args);
    if (!self)
        co_return;
    switch (actionOf(answer)) {
    case ShelfAction::Edit:
        co_await renameShelf(shelf);
        break;
    case ShelfAction::Move:
        co_await moveShelf(shelf);
        break;
    case ShelfAction::AddChild:
        co_await createShelf(shelf);
        break;
    case ShelfAction::Delete:
        co_await deleteShelf(shelf);
        break;
    case ShelfAction::None:
        break;
    }
}

QCoro::Task<std::optional<QString>> ShelfManagementController::askShelfName(QVariantMap args)
{
    QPointer self(this);
    const std::optional<QVariant> answer = co_await prompts_->ask(kind(Prompt::Form), args);
    if (!self || !answer)
        co_return std::nullopt;
    // nameOf trims the text, so a name of nothing but spaces ends the same way as a cancelled
    // form.
    const QString name = shelf_form::nameOf(*answer);
    if (name.isEmpty())
        co_return std::nullopt;
    co_return name;
}

QCoro::Task<void> ShelfManagementController::createShelf(std::optional<Tag> parent)
{
    QPointer self(this);
    const std::optional<QString> name = co_await askShelfName(createArgs(parent));
    if (!self || !name)
        co_return;
    const std::optional<std::int64_t> parentId =
        parent ? std::optional(parent->id()) : std::nullopt;
    // QCoro tasks start when called, so createTag is already under way when writeThenReload takes
    // over; a failure is held in the task and surfaces where it is awaited.
    co_await writeThenReload(Change::Created, awaitTag(d_.tags.createTag(*name, parentId)));
}

QCoro::Task<void> ShelfManagementController::renameShelf(Tag shelf)
{
    QPointer self(this);
    const std::optional<QString> name = co_await askShelfName(renameArgs(shelf));
    if (!self || !name)
        co_return;
    // Name and parent are written together, so a rename hands back the present parent to leave the
    // shelf where it is.
    co_await updateShelf(shelf.id(), *name, shelf.parentId());
}

// The candidate list is built before the prompt and kept in this coroutine, so the answered
// position refers to what the user was shown, even if the shelves are reloaded meanwhile.
QCoro::Task<void> ShelfManagementController::moveShelf(Tag shelf)
{
    QPointer self(this);
    // Never the shelf itself or one below it: the move would make a cycle.
    const QSet<std::int64_t> below = Tag::getDescendantIds(shelf.id(), tags());
    QList<Tag> candidates;
    for (const Tag& t : tags())
        if (t.id() != shelf.id() && !below.contains(t.id()))
            candidates.append(t);
    const QVariantMap args = moveArgs(shelf, candidates);
    const std::optional<QVariant> answer = co_await prompts_->ask(kind(Prompt::Move), args);
    if (!self || !answer)
        co_return;
    // 0 is the root level, i the i-th candidate.
    bool ok = false;
    // With three candidates the valid answers are 0 to 3: 2 picks candidates[1], while 4, -1 or a
    // value that is no number ends the move without a write.
    const int choice = answer->toInt(&ok);
    if (!ok || choice < 0 || choice > candidates.size())
        co_return;
    const std::optional<std::int64_t> parentId =
        choice == 0 ? std::nullopt : std::optional(candidates[choice - 1].id());
    co_await updateShelf(shelf.id(), shelf.name(), parentId);
}

QCoro::Task<void> ShelfManagementController::updateShelf(std::int64_t id, QString name,
                                                         std::optional<std::int64_t> parentId)
{
    co_await writeThenReload(Change::Updated, writeShelf(id, std::move(name), parentId));
}

// Entry -3 called Poetry, renamed to Verse, is first created as Poetry and then updated to Verse
// under its new id. When it is only moved the names match and the second call is left out. If the
// entry is no longer in the list, the exception travels in the task to writeThenReload, which
// shows its text.
QCoro::Task<void> ShelfManagementController::writeShelf(std::int64_t id, QString name,
                                                        std::optional<std::int64_t> parentId)
{
    if (id >= 0) {
        co_await d_.tags.updateTag(id, name, parentId);
        co_return;
    }
    // A name-only entry has no record to change: it becomes a shelf of its present name
    // under the chosen parent, then takes the new name.
    std::optional<Tag> entry;
    for (const Tag& t : tags())
        if (t.id() == id)
            entry = t;
    if (!entry)
        throw std::runtime_error(notListed());
    // Both steps run even when the page closes between them.
    TagRepository& tags = d_.tags;
    // From this wait on only the coroutine's own variables and the repository reference are used,
    // so the second step does not need the controller.
    const Tag created = co_await tags.createTag(entry->name(), parentId);
    if (name != entry->name())
        co_await tags.updateTag(created.id(), name, parentId);
}

// Indexes the list by parent, then walks down from the shelf and appends each id after its
// children. If 1 holds 2 and 3, and 2 holds 4, the result is 4, 2, 3, 1. A shelf without children
// gives a list of one.
QList<std::int64_t> ShelfManagementController::deletionOrder(const Tag& shelf) const
{
    const QList<Tag>& all = tags();
    QHash<std::int64_t, QList<int>> children;
    for (int i = 0; i < all.size(); ++i)
        if (const auto& p = all[i].parentId())
            children[*p].append(i);
    QList<std::int64_t> order;
    QSet<std::int64_t> seen;
    // Children before their parent, siblings in list order; an id met twice (broken parent
    // links) is deleted once.
    std::function<void(std::int64_t)> visit = [&](std::int64_t id) {
        // Marked before the walk goes down, so a parent link that leads back here ends the
        // recursion.
        seen.insert(id);
        for (const int c : children.value(id)) {
            const std::int64_t childId = all[c].id();
            if (childId < 0 || seen.contains(childId))
                continue;
            visit(childId);
        }
        order.append(id);
    };
    visit(shelf.id());
    return order;
}

QCoro::Task<void> ShelfManagementController::deleteShelf(Tag shelf)
{
    QPointer self(this);
    const QVariantMap args = deleteArgs(shelf);
    const std::optional<QVariant> answer = co_await prompts_->ask(kind(Prompt::Delete), args);
    if (!self || !answer || !answer->toBool())
        co_return;
    if (shelf.id() < 0) {
        // A name-only entry has no record: nothing to delete, and the list stays as it is.
        succeed(Change::Deleted);
        co_return;
    }
    // The order is taken from the shelves as loaded; nothing is reloaded between the calls, and
    // the first failure stops the rest.
    co_await writeThenReload(Change::Deleted, deleteInOrder(deletionOrder(shelf)));
}

// Each call is awaited before the next begins, and an exception leaves the loop. With the order
// from deletionOrder, a failure part way has not removed a parent ahead of its listed children.
QCoro::Task<void> ShelfManagementController::deleteInOrder(QList<std::int64_t> order)
{
    QPointer self(this);
    for (const std::int64_t id : order) {
        co_await d_.tags.deleteTag(id);
        if (!self)
            co_return;
    }
}

// The co_await inside the try rethrows what the write threw, so a failed write ends as a message
// instead of an exception in the detached task. self is tested before either message because d_
// belongs to the controller. A failure is not followed by a reload.
QCoro::Task<void> ShelfManagementController::writeThenReload(Change change, QCoro::Task<void> write)
{
    QPointer self(this);
    QString failure;
    try {
        co_await std::move(write);
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        d_.snackBars.error(failure);
        co_return;
    }
    succeed(change);
    co_await load();
}

} // namespace vellumora
