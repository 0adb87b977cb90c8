#pragma once

#include "models/books/tag.h"
#include "ui/shelves/shelf_screen_deps.h"
#include "ui/shelves/shelf_tree_rows_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace vellumora {

class ViewPrompts;

// The shelf manager page: every shelf at once as an expanded tree whose counts include all the
// books below a shelf. Creates shelves at the top or under another, renames and moves them
// (a name-only entry becomes a real shelf first), and deletes a shelf together with everything
// below it, the deepest shelves first.
class ShelfManagementController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its route")
    // "loading", "error", "empty" or "ready".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(vellumora::ShelfTreeRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString booksWord READ booksWord NOTIFY changed)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    ShelfManagementController(ShelfScreenDeps deps, QObject* parent = nullptr);
    ~ShelfManagementController() override;

    QString state() const;
    const QString& errorText() const { return errorText_; }
    ShelfTreeRowsModel* rows() { return &rows_; }
    QString booksWord() const { return text("books"); }
    ViewPrompts* prompts() { return prompts_; }
    const QList<Tag>& tags() const { return rows_.tags(); }

    Q_INVOKABLE void reload();
    // The top bar's and the empty page's add button: a shelf at the root.
    Q_INVOKABLE void createAtRoot();
    Q_INVOKABLE void showActions(int row);
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void move(int row);
    Q_INVOKABLE void addChild(int row);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE QString nameError(const QString& name) const;

    QCoro::Task<void> load();
    QCoro::Task<void> createShelf(std::optional<Tag> parent);
    QCoro::Task<void> actionsFor(Tag shelf);
    QCoro::Task<void> renameShelf(Tag shelf);
    QCoro::Task<void> moveShelf(Tag shelf);
    QCoro::Task<void> deleteShelf(Tag shelf);
    // Renames and/or moves; a name-only entry (id below 0) is created under the parent first.
    QCoro::Task<void> updateShelf(std::int64_t id, QString name,
                                  std::optional<std::int64_t> parentId);

signals:
    void changed();

private:
    QString text(const char* key) const;
    // The name typed into the shelf form opened with `args`; none when it was cancelled, left
    // blank or this went away meanwhile.
    QCoro::Task<std::optional<QString>> askShelfName(QVariantMap args);
    std::optional<Tag> shelfAt(int row) const;
    // Runs `step` on the shelf of `row`, when there is one.
    void onShelfAt(int row, QCoro::Task<void> (ShelfManagementController::*step)(Tag));
    bool hasChildren(const Tag& shelf) const;
    // The shelves a deletion of `shelf` removes, deepest first; name-only entries and what lies
    // below them are left alone.
    QList<std::int64_t> deletionOrder(const Tag& shelf) const;

    // Built outside the coroutines: GCC 12 mis-compiles some literals inside them.
    enum class Prompt { Form, Actions, Move, Delete };
    enum class Change { Created, Updated, Deleted };
    // Awaits `write` (started by the caller); its failure is said, its success too and the
    // shelves are read again.
    QCoro::Task<void> writeThenReload(Change change, QCoro::Task<void> write);
    QCoro::Task<void> writeShelf(std::int64_t id, QString name,
                                 std::optional<std::int64_t> parentId);
    // Deletes the shelves in `order`, the first failure stopping the rest.
    QCoro::Task<void> deleteInOrder(QList<std::int64_t> order);
    static QString kind(Prompt prompt);
    static std::string notListed();
    QVariantMap createArgs(const std::optional<Tag>& parent) const;
    QVariantMap renameArgs(const Tag& shelf) const;
    QVariantMap moveArgs(const Tag& shelf, const QList<Tag>& candidates) const;
    QVariantMap deleteArgs(const Tag& shelf) const;
    void succeed(Change change);

    ShelfScreenDeps d_;
    ShelfTreeRowsModel rows_;
    ViewPrompts* prompts_;
    bool loading_ = true;
    std::optional<QString> error_;
    QString errorText_;
};

} // namespace vellumora
