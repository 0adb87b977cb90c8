#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::hub {

// Report kinds the application sends.
inline constexpr const char* kFeedbackBug = "bug";
inline constexpr const char* kFeedbackFeature = "feature";

struct FeedbackReport
{
    std::string kind;
    std::string title;
    std::string description;
    std::optional<std::string> appVersion;
    std::optional<std::string> os;
    std::optional<std::string> language;
};

struct FeedbackRow
{
    std::int64_t id = 0;
    FeedbackReport report;
    std::string receivedAt;
};

class FeedbackStore
{
public:
    explicit FeedbackStore(SQLite::Database& db) : db_(db) {}

    std::int64_t insert(const FeedbackReport& report, const std::string& now);
    std::optional<FeedbackRow> find(std::int64_t id);

    // The key a report is known by: "FB-" and its id.
    static std::string issueKey(std::int64_t id);

private:
    SQLite::Database& db_;
};

} // namespace vellumora::hub
