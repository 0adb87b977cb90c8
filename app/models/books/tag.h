#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

// A shelf. Shelves form a tree through parentId; `path` holds the ancestors' names from the root
// down, joined by " > ". Immutable.
class Tag
{
public:
    struct Fields
    {
        std::int64_t id = 0;
        QString name;
        std::optional<std::int64_t> parentId;
        QString path;
        std::int64_t count = 0;
        QList<Tag> children;
    };

    explicit Tag(Fields fields);

    // Nested "children" are read the same way. Throws JsonTypeError on a wrong kind or no name.
    static Tag fromJson(const nlohmann::ordered_json& json);
    // The children are not written.
    nlohmann::ordered_json toJson() const;

    const Fields& fields() const { return *f_; }
    std::int64_t id() const { return f_->id; }
    const QString& name() const { return f_->name; }
    const std::optional<std::int64_t>& parentId() const { return f_->parentId; }
    const QString& path() const { return f_->path; }
    std::int64_t count() const { return f_->count; }
    const QList<Tag>& children() const { return f_->children; }

    // "path > name", or the name alone for a root shelf.
    QString fullPath() const;
    Tag copyWithChildren(QList<Tag> children) const;

    // Tree operations over a flat list; results follow the order of the list.
    static QList<Tag> getRootTags(const QList<Tag>& tags);
    static QList<Tag> getDirectChildren(std::int64_t parentId, const QList<Tag>& tags);
    // Every descendant's id, depth first. A shelf with an id below 1 is skipped together with
    // its own subtree; a parent cycle ends where an id repeats.
    static QSet<std::int64_t> getDescendantIds(std::int64_t tagId, const QList<Tag>& tags);
    static std::int64_t getAggregatedCount(const Tag& tag, const QList<Tag>& tags);
    // Lower-cased texts by which a book's subjects place it on this shelf or below it.
    static QSet<QString> getTagNamesWithDescendants(const Tag& tag, const QList<Tag>& tags);

private:
    // Shared so that a nested tree copies cheaply; never changed after construction.
    std::shared_ptr<const Fields> f_;
};

} // namespace vellumora
