#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

// One row of the gamification leaderboard of connected libraries. Immutable.
class LeaderboardEntry
{
public:
    struct Fields
    {
        QString libraryName;
        std::int64_t level = 0;
        std::int64_t current = 0;
        bool isSelf = false;
        std::optional<std::int64_t> peerId;
    };

    explicit LeaderboardEntry(Fields fields) : f_(std::move(fields)) {}

    // "current" is required; a fractional value is truncated toward zero.
    static LeaderboardEntry fromJson(const nlohmann::ordered_json& json);

    const QString& libraryName() const { return f_.libraryName; }
    std::int64_t level() const { return f_.level; }
    // The progress value of the track.
    std::int64_t current() const { return f_.current; }
    bool isSelf() const { return f_.isSelf; }
    const std::optional<std::int64_t>& peerId() const { return f_.peerId; }

private:
    Fields f_;
};

} // namespace vellumora
