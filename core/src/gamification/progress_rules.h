#pragma once

#include "protocol/records/gamification_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellumora::core::gamification {

// The four progress tracks and what each counts.
enum class Track {
    collector,  // books the library owns
    reader,     // books marked read
    lender,     // loans made, returned ones included
    cataloguer, // changes to the catalogue recorded in the operation log
};

inline constexpr std::array<Track, 4> kTracks = {Track::collector, Track::reader, Track::lender,
                                                 Track::cataloguer};

std::string_view trackName(Track track);

// The count at which each level of a track begins: level n is reached at the n-th threshold, so
// a track has as many levels above 0 as thresholds. Collecting and cataloguing come in larger
// numbers than reading and lending, hence their longer steps.
const std::array<std::int32_t, 8>& trackThresholds(Track track);

// The standing of `count` on `track`:
//   level         = the number of thresholds at or below the count;
//   nextThreshold = the threshold of the next level (the top threshold once it is reached);
//   progress      = (count - this level's threshold) / (next threshold - this level's threshold),
//                   this level's threshold being 0 at level 0; 1 at the top level.
protocol::CoreTrackProgress trackProgress(Track track, std::int64_t count);

// The library's overall rank, from the sum over the four tracks of level + progress (0 to 32):
//
//   sum   0 ..  2  "Member"       sum 14 .. 20  "Curator"
//   sum   2 ..  5  "Bookworm"     sum 20 .. 27  "Archivist"
//   sum   5 ..  9  "Bibliophile"  sum 27 and up "Sage"
//   sum   9 .. 14  "Librarian"
//
// `progress` is how far the sum is from the rank's start to the next rank's start (1 at "Sage");
// the badge is the rank's picture among the application's assets, "assets/badges/<rank>.svg"
// with the rank name in lower case.
struct OverallRank
{
    std::string name;
    float progress = 0;
    std::string badgeUrl;
};
OverallRank overallRank(const std::array<protocol::CoreTrackProgress, 4>& tracks);

} // namespace vellumora::core::gamification
