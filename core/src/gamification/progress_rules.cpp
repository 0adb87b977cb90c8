/*
 * Turns raw counts into levels, and levels into a rank, without touching the database.
 * trackProgress places a count among its track's thresholds; overallRank adds up the four results
 * and places the sum among the rank starts. Both tables must stay in ascending order, because both
 * searches rely on it, and the first rank must start at 0, because its start is not tested.
 */
#include "core/gamification/progress_rules.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace vellumora::core::gamification {

namespace {

struct Rank
{
    const char* name;
    double from;
};

constexpr std::array<Rank, 7> kRanks = {{{"Member", 0},
                                         {"Bookworm", 2},
                                         {"Bibliophile", 5},
                                         {"Librarian", 9},
                                         {"Curator", 14},
                                         {"Archivist", 20},
                                         {"Sage", 27}}};

std::string lowerCase(std::string text)
{
    // tolower is undefined for negative char values, hence the cast to unsigned char.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string_view trackName(Track track)
{
    switch (track) {
    case Track::collector:
        return "collector";
    case Track::reader:
        return "reader";
    case Track::lender:
        return "lender";
    case Track::cataloguer:
        return "cataloguer";
    }
    return {};
}

const std::array<std::int32_t, 8>& trackThresholds(Track track)
{
    static constexpr std::array<std::int32_t, 8> large = {25, 50, 100, 250, 500, 1000, 2500, 5000};
    static constexpr std::array<std::int32_t, 8> small = {5, 10, 25, 50, 100, 250, 500, 1000};
    return track == Track::collector || track == Track::cataloguer ? large : small;
}

protocol::CoreTrackProgress trackProgress(Track track, std::int64_t count)
{
    const auto& thresholds = trackThresholds(track);
    count = std::max<std::int64_t>(count, 0);
    // upper_bound finds the first threshold above the count, so a count equal to a threshold has
    // reached it: 50 owned books give index 2, which is level 2.
    const auto level = static_cast<std::int32_t>(
        std::upper_bound(thresholds.begin(), thresholds.end(), count) - thresholds.begin());
    // The top level has no next threshold; going on would read past the end of the array.
    if (level == static_cast<std::int32_t>(thresholds.size()))
        return {level, 1.0f, count, thresholds.back()};
    const std::int64_t from = level == 0 ? 0 : thresholds[static_cast<std::size_t>(level - 1)];
    const std::int64_t next = thresholds[static_cast<std::size_t>(level)];
    // 75 owned books are on level 2, between 50 and 100: (75 - 50) / (100 - 50) = 0.5.
    const auto progress =
        static_cast<float>(static_cast<double>(count - from) / static_cast<double>(next - from));
    return {level, progress, count, static_cast<std::int32_t>(next)};
}

OverallRank overallRank(const std::array<protocol::CoreTrackProgress, 4>& tracks)
{
    double sum = 0;
    for (const auto& t : tracks)
        sum += t.level + std::clamp(static_cast<double>(t.progress), 0.0, 1.0);
    std::size_t rank = 0;
    while (rank + 1 < kRanks.size() && sum >= kRanks[rank + 1].from)
        ++rank;
    float progress = 1.0f;
    // A sum of 7 lies in "Bibliophile", which runs from 5 to 9: (7 - 5) / (9 - 5) = 0.5. The last
    // rank has no next start and keeps 1.
    if (rank + 1 < kRanks.size())
        progress = static_cast<float>((sum - kRanks[rank].from) /
                                      (kRanks[rank + 1].from - kRanks[rank].from));
    const std::string name = kRanks[rank].name;
    return {name, progress, "assets/badges/" + lowerCase(name) + ".svg"};
}

} // namespace vellumora::core::gamification
