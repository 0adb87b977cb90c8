#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::hub {

// Borrow request states. "accepted" is a loan in progress, until either side says the book is
// back ("returned"); every state but pending and accepted is closed.
inline constexpr const char* kBorrowPending = "pending";
inline constexpr const char* kBorrowAccepted = "accepted";
inline constexpr const char* kBorrowRejected = "rejected";
inline constexpr const char* kBorrowCancelled = "cancelled";
inline constexpr const char* kBorrowReturned = "returned";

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
    // Set by the lender when it accepts (YYYY-MM-DD), and when the book came back.
    std::optional<std::string> dueDate;
    std::optional<std::string> returnedAt;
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
    // The lender accepts, lending the book until `dueDate` when it gives one.
    void accept(std::int64_t id, const std::optional<std::string>& dueDate, const std::string& now);
    // The book of an accepted request is back with its lender.
    void markReturned(std::int64_t id, const std::string& now);
    // Hides the closed requests of one side; answers how many were hidden.
    std::int64_t removeClosed(std::int64_t ref, BorrowSide side);

private:
    SQLite::Database& db_;
};

} // namespace vellumora::hub
