// The shelves (hierarchical tags): the list at /api/books/tags and /api/tags to change them. The
// rules are the shelf repository's, the same the bridge's shelf calls follow.

#include "core/base/json_reply.h"
#include "core/http/record_request.h"
#include "core/http/route_table.h"
#include "core/store/collections/shelf_repository.h"
#include "core/store/sql/record_errors.h"

#include <unordered_map>

using namespace vellumora::core;
using nlohmann::ordered_json;
using store::ShelfRepository;
using vellumora::protocol::CoreTag;

namespace {

// The tag form: "path" holds the ancestors' names from the root down, joined by " > ". The list
// is flat ("children" empty); the application builds the tree from the parent ids.
ordered_json tagJson(const CoreTag& tag,
                     const std::unordered_map<std::int32_t, const CoreTag*>& byId)
{
    std::vector<const std::string*> ancestors;
    auto parent = tag.parentId;
    // Bounded by the number of shelves: the repository keeps the parent links free of cycles.
    for (std::size_t guard = 0; parent && guard <= byId.size(); ++guard) {
        const auto it = byId.find(*parent);
        if (it == byId.end())
            break;
        ancestors.push_back(&it->second->name);
        parent = it->second->parentId;
    }
    std::string path;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        path += (path.empty() ? "" : " > ") + **it;
    return {{"id", tag.id},
            {"name", tag.name},
            {"parent_id", tag.parentId ? ordered_json(*tag.parentId) : ordered_json(nullptr)},
            {"path", path},
            {"count", tag.count},
            {"children", ordered_json::array()}};
}

// One shelf in the tag form, its path read from the whole list.
ordered_json oneTagJson(ShelfRepository& shelves, const CoreTag& tag)
{
    const auto all = shelves.list();
    std::unordered_map<std::int32_t, const CoreTag*> byId;
    for (const auto& t : all)
        byId.emplace(t.id, &t);
    return tagJson(tag, byId);
}

struct TagBody
{
    std::string name;
    std::optional<std::int32_t> parentId;
};

TagBody readBody(const httplib::Request& request)
{
    const auto body = http::objectBody(request);
    return {http::requiredText(body, "name"), http::int32Field(body, "parent_id")};
}

store::MissingRecord missingShelfRecord(std::int32_t id)
{
    return store::MissingRecord("Shelf " + std::to_string(id) + " not found");
}

void listTags(const httplib::Request&, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto all = ShelfRepository(db).list();
        std::unordered_map<std::int32_t, const CoreTag*> byId;
        for (const auto& t : all)
            byId.emplace(t.id, &t);
        ordered_json list = ordered_json::array();
        for (const auto& t : all)
            list.push_back(tagJson(t, byId));
        http::replyJson(response, 200, list);
    });
}

void createTag(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto body = readBody(request);
        ShelfRepository shelves(db);
        const auto tag = shelves.create(body.name, body.parentId);
        http::replyJson(response, 201, {{"tag", oneTagJson(shelves, tag)}});
    });
}

void updateTag(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto id = http::pathId(request, 1, "Shelf");
        const auto body = readBody(request);
        ShelfRepository shelves(db);
        const auto tag = shelves.update(id, body.name, body.parentId);
        if (!tag)
            throw missingShelfRecord(id);
        http::replyJson(response, 200, {{"tag", oneTagJson(shelves, *tag)}});
    });
}

void deleteTag(const httplib::Request& request, httplib::Response& response)
{
    http::withDatabase(response, [&](store::Database& db) {
        const auto id = http::pathId(request, 1, "Shelf");
        if (!ShelfRepository(db).remove(id))
            throw missingShelfRecord(id);
        http::replyJson(response, 200, {{"message", "Tag deleted successfully"}});
    });
}

} // namespace

VL_HTTP_ROUTES(tags)
{
    routes.get("/api/books/tags", listTags);
    routes.post("/api/tags", createTag);
    routes.put(R"(/api/tags/(\d+))", updateTag);
    routes.del(R"(/api/tags/(\d+))", deleteTag);
}
