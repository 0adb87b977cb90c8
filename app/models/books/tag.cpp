/*
 * Reads and writes tags and answers questions about their hierarchy. The static queries work on a
 * flat list and link tags by parentId alone; the nested children that fromJson() reads are not
 * searched, so a caller passes every tag that should count. The summed count and the name set both
 * rest on getDescendantIds().
 */
#include "models/books/tag.h"

#include "utils/json/json_object_reader.h"
#include "utils/json/json_values.h"

#include <QHash>

namespace vellumora {

// The fields are const behind a shared pointer, so copies of a Tag share them and a change needs a
// new Tag.
Tag::Tag(Fields fields) : f_(std::make_shared<const Fields>(std::move(fields))) {}

Tag Tag::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "tag");
    QList<Tag> children;
    if (const Json* list = r.find("children")) {
        // Checked before the loop, since nlohmann would also iterate over the values of an object.
        if (!list->is_array()) {
            r.fail("children", "a list", *list);
        }
        for (const Json& child : *list) {
            children.append(fromJson(child));
        }
    }
    // parentId comes from the tag's own "parent_id"; nesting under a parent does not set it.
    return Tag(Fields{
        .id = r.intOr("id", 0),
        .name = r.requiredText("name"),
        .parentId = r.optInt("parent_id"),
        .path = r.textOr("path", QString()),
        .count = r.intOr("count", 0),
        .children = std::move(children),
    });
}

Json Tag::toJson() const
{
    using json_values::of;
    Json out = Json::object();
    out["id"] = f_->id;
    out["name"] = of(f_->name);
    out["parent_id"] = of(f_->parentId);
    out["path"] = of(f_->path);
    out["count"] = f_->count;
    return out;
}

QString Tag::fullPath() const
{
    // The path holds the ancestors only: path "Fiction" and name "Poetry" give "Fiction > Poetry".
    return f_->path.isEmpty() ? f_->name : f_->path + QStringLiteral(" > ") + f_->name;
}

Tag Tag::copyWithChildren(QList<Tag> children) const
{
    Fields f = *f_;
    f.children = std::move(children);
    return Tag(std::move(f));
}

QList<Tag> Tag::getRootTags(const QList<Tag>& tags)
{
    QList<Tag> out;
    for (const Tag& t : tags) {
        // Only an absent parent makes a root; a parentId of 0 does not.
        if (!t.parentId()) {
            out.append(t);
        }
    }
    return out;
}

QList<Tag> Tag::getDirectChildren(std::int64_t parentId, const QList<Tag>& tags)
{
    QList<Tag> out;
    for (const Tag& t : tags) {
        if (t.parentId() == parentId) {
            out.append(t);
        }
    }
    return out;
}

namespace {

using ChildIndex = QHash<std::int64_t, QList<qsizetype>>;

void visitDescendants(std::int64_t id, const QList<Tag>& tags, const ChildIndex& children,
                      QSet<std::int64_t>& found)
{
    for (const qsizetype i : children.value(id)) {
        const Tag& t = tags[i];
        // fromJson() gives 0 to a tag without an id, so several tags may share it and it cannot
        // identify one.
        if (t.id() < 1) {
            continue;
        }
        // An id already in the set was visited before: only a parent cycle leads back to it.
        if (found.contains(t.id())) {
            continue;
        }
        // Inserted before going deeper, otherwise a parent cycle would recurse without end.
        found.insert(t.id());
        visitDescendants(t.id(), tags, children, found);
    }
}

} // namespace

QSet<std::int64_t> Tag::getDescendantIds(std::int64_t tagId, const QList<Tag>& tags)
{
    // Index the children once, in list order, so the walk stays linear in the list's size.
    ChildIndex children;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (const auto& parent = tags[i].parentId()) {
            // Positions are stored instead of tags, so they hold only for this same list.
            children[*parent].append(i);
        }
    }
    QSet<std::int64_t> found;
    visitDescendants(tagId, tags, children, found);
    return found;
}

std::int64_t Tag::getAggregatedCount(const Tag& tag, const QList<Tag>& tags)
{
    const QSet<std::int64_t> descendants = getDescendantIds(tag.id(), tags);
    // The walk starts below the tag, so its own count is added first: 2, with a child of 3 and a
    // grandchild of 4, gives 9.
    std::int64_t total = tag.count();
    for (const Tag& t : tags) {
        if (descendants.contains(t.id())) {
            total += t.count();
        }
    }
    return total;
}

QSet<QString> Tag::getTagNamesWithDescendants(const Tag& tag, const QList<Tag>& tags)
{
    // Everything is lower-cased, so a name must be lower-cased before it is looked up. Each tag
    // adds its full path and its bare name, which are one entry when the path is empty.
    QSet<QString> names{tag.fullPath().toLower(), tag.name().toLower()};
    const QSet<std::int64_t> descendants = getDescendantIds(tag.id(), tags);
    for (const Tag& t : tags) {
        if (descendants.contains(t.id())) {
            names.insert(t.fullPath().toLower());
            names.insert(t.name().toLower());
        }
    }
    return names;
}

} // namespace vellumora
