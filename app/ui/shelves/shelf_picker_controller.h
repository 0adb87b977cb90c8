#pragma once

#include "models/books/tag.h"
#include "ui/shelves/tag_tree_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vellumora {

class SnackBarHost;
class TagRepository;

// The shelf picker sheet: the library's shelves as a tree to select from, a search that filters
// the tree 200 ms after the last key, and a small form that creates a shelf (selected at once).
// It ends with the full paths of the selected shelves ("done") or with nothing (closed).
class ShelfPickerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shelf selector")
    Q_PROPERTY(vellumora::TagTreeModel* tree READ tree CONSTANT)
    Q_PROPERTY(bool hasTags READ hasTags NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool showCreateForm READ showCreateForm WRITE setShowCreateForm NOTIFY changed)
    Q_PROPERTY(QString newTagName READ newTagName WRITE setNewTagName NOTIFY changed)
    Q_PROPERTY(bool creating READ creating NOTIFY changed)
    // [{id, name, level}]: the shelves that may hold a new one (name-only entries never do).
    Q_PROPERTY(QVariantList parentOptions READ parentOptions NOTIFY changed)
    Q_PROPERTY(bool hasParent READ hasParent NOTIFY changed)
    Q_PROPERTY(QString parentPath READ parentPath NOTIFY changed)

public:
    static constexpr int kSearchDelayMs = 200;

    ShelfPickerController(QList<Tag> tags, QSet<std::int64_t> selectedIds,
                          TagRepository& repository, SnackBarHost& snackBars, bool hierarchical,
                          QObject* parent = nullptr);

    TagTreeModel* tree() { return &tree_; }
    bool hasTags() const { return !tags_.isEmpty(); }
    const QList<Tag>& tags() const { return tags_; }
    const QSet<std::int64_t>& selectedIds() const { return selectedIds_; }
    int selectedCount() const { return int(selectedIds_.size()); }
    const QString& searchText() const { return searchText_; }
    // The text each new key restarts the wait for.
    void setSearchText(const QString& text);
    const QString& searchQuery() const { return searchQuery_; }
    bool showCreateForm() const { return showCreateForm_; }
    void setShowCreateForm(bool show);
    const QString& newTagName() const { return newTagName_; }
    void setNewTagName(const QString& name);
    bool creating() const { return creating_; }
    QVariantList parentOptions() const;
    bool hasParent() const { return selectedParent_.has_value(); }
    QString parentPath() const { return selectedParent_ ? selectedParent_->fullPath() : QString(); }

    // None until the sheet ends; then the paths, or none when it was closed without "done".
    const std::optional<QStringList>& result() const { return result_; }
    bool isClosed() const { return closed_; }

    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void toggleTag(qint64 tagId);
    // A shelf id from parentOptions, or 0 for the top level.
    Q_INVOKABLE void chooseParent(qint64 tagId);
    Q_INVOKABLE void createNewTag();
    QCoro::Task<void> createTag();
    // "done": the selected shelves' full paths in list order.
    Q_INVOKABLE void finish();
    // Closed without a result (close button, drag, Esc, a tap outside).
    Q_INVOKABLE void dismiss();

signals:
    void changed();
    void closed();

private:
    void end(std::optional<QStringList> result);
    void applySearch();

    TagRepository& repository_;
    SnackBarHost& snackBars_;
    TagTreeModel tree_;
    QList<Tag> tags_;
    QSet<std::int64_t> selectedIds_;
    QString searchText_;
    QString searchQuery_;
    QTimer debounce_;
    bool showCreateForm_ = false;
    QString newTagName_;
    bool creating_ = false;
    std::optional<Tag> selectedParent_;
    std::optional<QStringList> result_;
    bool closed_ = false;
};

} // namespace vellumora
