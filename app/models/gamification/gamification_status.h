#pragma once

#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace vellumora {

// One progress track: its level, the progress toward the next one as the core gives it, the
// counted value and the value of the next level.
class TrackProgress
{
public:
    TrackProgress(std::int64_t level, double progress, std::int64_t current,
                  std::int64_t nextThreshold)
        : level_(level), progress_(progress), current_(current), nextThreshold_(nextThreshold)
    {
    }

    // Missing or null keys read as 0; "current" may be any number and is truncated.
    static TrackProgress fromJson(const nlohmann::ordered_json& json);

    std::int64_t level() const { return level_; }
    double progress() const { return progress_; }
    std::int64_t current() const { return current_; }
    std::int64_t nextThreshold() const { return nextThreshold_; }

private:
    std::int64_t level_;
    double progress_;
    std::int64_t current_;
    std::int64_t nextThreshold_;
};

class StreakInfo
{
public:
    explicit StreakInfo(std::int64_t current) : current_(current) {}

    // "longest" is accepted and not kept.
    static StreakInfo fromJson(const nlohmann::ordered_json& json);

    std::int64_t current() const { return current_; }

private:
    std::int64_t current_;
};

// The yearly reading goal and the books read toward it.
class GamificationConfig
{
public:
    GamificationConfig(std::int64_t readingGoalYearly, std::int64_t readingGoalProgress)
        : readingGoalYearly_(readingGoalYearly), readingGoalProgress_(readingGoalProgress)
    {
    }

    // The yearly goal is 12 when not given.
    static GamificationConfig fromJson(const nlohmann::ordered_json& json);

    std::int64_t readingGoalYearly() const { return readingGoalYearly_; }
    std::int64_t readingGoalProgress() const { return readingGoalProgress_; }

    // From 0 to 1; 0 without a goal.
    double goalProgress() const;

private:
    std::int64_t readingGoalYearly_;
    std::int64_t readingGoalProgress_;
};

// The user's progress as the gamification status JSON gives it. The status's own level, counts
// and badge address are read for their kind but not kept. Immutable.
class GamificationStatus
{
public:
    struct Fields
    {
        TrackProgress collector;
        TrackProgress reader;
        TrackProgress lender;
        TrackProgress cataloguer;
        StreakInfo streak;
        QStringList recentAchievements;
        GamificationConfig config;
    };

    explicit GamificationStatus(Fields fields) : f_(std::move(fields)) {}

    // Every part may be missing or null and then reads as an empty object.
    static GamificationStatus fromJson(const nlohmann::ordered_json& json);

    const TrackProgress& collector() const { return f_.collector; }
    const TrackProgress& reader() const { return f_.reader; }
    const TrackProgress& lender() const { return f_.lender; }
    const TrackProgress& cataloguer() const { return f_.cataloguer; }
    const StreakInfo& streak() const { return f_.streak; }
    const QStringList& recentAchievements() const { return f_.recentAchievements; }
    const GamificationConfig& config() const { return f_.config; }

    bool hasAchievements() const { return !f_.recentAchievements.isEmpty(); }
    std::int64_t maxTrackLevel() const;
    std::int64_t minTrackLevel() const;
    // The overall badge level: 5 when every track reached 5, 3 when every track reached 3,
    // otherwise the highest track level but at most 2.
    std::int64_t statusLevel() const;

private:
    Fields f_;
};

} // namespace vellumora
