#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::hub {

// Follow states. A blocked follow stays stored so that the follower cannot ask again.
inline constexpr const char* kFollowPending = "pending";
inline constexpr const char* kFollowActive = "active";
inline constexpr const char* kFollowBlocked = "blocked";
inline constexpr const char* kFollowRejected = "rejected";

struct FollowRow
{
    std::int64_t id = 0;
    std::int64_t followerRef = 0;
    std::int64_t followedRef = 0;
    std::string followerNodeId;
    std::string followedNodeId;
    std::string status;
    std::string createdAt;
    std::optional<std::string> resolvedAt;
    std::optional<std::string> followerDisplayName;
    std::optional<std::string> encryptedContact;
    std::optional<std::string> followerX25519PublicKey;
};

class FollowStore
{
public:
    explicit FollowStore(SQLite::Database& db) : db_(db) {}

    std::optional<FollowRow> find(std::int64_t id);
    std::optional<FollowRow> between(std::int64_t followerRef, std::int64_t followedRef);
    std::int64_t insert(std::int64_t followerRef, std::int64_t followedRef,
                        const std::string& status, const std::string& now);

    // Follows this library made (blocked ones are not shown to the follower).
    std::vector<FollowRow> following(std::int64_t ref);
    // Follows of this library in one state.
    std::vector<FollowRow> followedWithStatus(std::int64_t ref, const std::string& status);

    void resolve(std::int64_t id, const std::string& status, const std::string& now,
                 const std::optional<std::string>& encryptedContact);
    void setContact(std::int64_t id, const std::string& encryptedContact);
    void remove(std::int64_t id);

private:
    std::vector<FollowRow> select(const std::string& where, std::int64_t ref,
                                  const std::optional<std::string>& status);

    SQLite::Database& db_;
};

} // namespace vellumora::hub
