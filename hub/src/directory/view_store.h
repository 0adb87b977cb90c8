#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::hub {

struct ViewDay
{
    std::string day;
    std::int64_t peer = 0;
    std::int64_t follower = 0;
};

struct ViewStats
{
    std::int64_t totalPeer = 0;
    std::int64_t totalFollower = 0;
    std::vector<ViewDay> daily;
};

// Views of a library's catalogue by other registered libraries: one view per viewer and UTC day,
// counted as a follower's view when the viewer follows the library, else as a peer's.
class ViewStore
{
public:
    explicit ViewStore(SQLite::Database& db) : db_(db) {}

    void record(std::int64_t targetRef, const std::string& viewerNodeId, bool byFollower,
                const std::string& day);
    // Totals over all time; the daily counts from sinceDay on, oldest first.
    ViewStats stats(std::int64_t targetRef, const std::string& sinceDay);

private:
    SQLite::Database& db_;
};

} // namespace vellumora::hub
