#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::hub {

// Borrow request states; every state but pending is closed.
inline constexpr const char* kBorrowPending = "pending";
inline constexpr const char* kBorrowAccepted = "accepted";
inline constexpr const char* kBorrowRejected = "rejected";
inline constexpr const char* kBorrowCancelled = "cancelled";

struct BorrowRow
{
    std::int64_t id = 0;
    std::int64_t requesterRef = 0;
    std::int64_t lenderRef = 0;
    std::string requesterNodeId;
    std::string lenderNodeId;
    std::string isbn;
    std::string bookTitle;
    std::string status;
    std::string createdAt;
    std::optional<std::string> resolvedAt;
    std::string requesterDisplayName;
    std::string lenderDisplayName;
    bool requesterHidden = false;
    bool lenderHidden = false;
};

// Which of a library's requests: those it received (lender) or those it sent (requester).
enum class BorrowSide { Incoming, Outgoing };

enum class BorrowFilter { All, Open, Closed };

// Each side removes closed requests from its own lists independently; a request that both sides
// removed is deleted.
class BorrowStore
{
public:
    explicit BorrowStore(SQLite::Database& db) : db_(db) {}

    std::int64_t insert(std::int64_t requesterRef, std::int64_t lenderRef, const std::string& isbn,
                        const std::string& bookTitle, const std::string& now);
    std::optional<BorrowRow> find(std::int64_t id);
    std::vector<BorrowRow> list(std::int64_t ref, BorrowSide side, BorrowFilter filter);

    void close(std::int64_t id, const std::string& status, const std::string& now,
               bool hideForRequester);
    // Hides the closed requests of one side; answers how many were hidden.
    std::int64_t removeClosed(std::int64_t ref, BorrowSide side);

private:
    SQLite::Database& db_;
};

} // namespace vellumora::hub
