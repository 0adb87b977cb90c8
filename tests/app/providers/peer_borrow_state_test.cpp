// What a book's borrow control says from the requests exchanged with a library, and how each
// answer to a borrow request changes it.

#include "providers/network/peer_borrow_state.h"

#include <gtest/gtest.h>

using namespace vellumora;
using nlohmann::ordered_json;

namespace {

// Gives each reply the same request path, so the cases below differ only in status code and body.
ApiResponse answer(int status, ordered_json data)
{
    return ApiResponse::withData(status, QStringLiteral("/api/peers/request_by_url"),
                                 std::move(data));
}

} // namespace

TEST(PeerBorrowState, RequestsOfThatLibraryDecideTheControl)
{
    PeerBorrowState state;
    const QString url = QStringLiteral("http://127.0.0.2:9000");
    // ISBN 5 is pending at another library's address, so its row below must stay borrowable, and
    // the last entry has no ISBN to remember. The second list is read apart from the first:
    // "accepted" makes ISBN 2 active there but puts ISBN 3 on loan here.
    ASSERT_TRUE(state.load(
        ordered_json::parse(R"([
            {"peer_url": "http://127.0.0.2:9000", "status": "pending", "book_isbn": "1"},
            {"peer_url": "http://127.0.0.2:9000", "status": "accepted", "book_isbn": "2"},
            {"peer_url": "http://elsewhere:9000", "status": "pending", "book_isbn": "5"},
            {"peer_url": "http://127.0.0.2:9000", "status": "pending", "book_isbn": ""}])"),
        ordered_json::parse(
            R"([{"peer_url": "http://127.0.0.2:9000", "status": "accepted", "book_isbn": "3"}])"),
        url));
    struct Case
    {
        const char* isbn;
        bool owned;
        // No value means the number of copies is not known, which must not block the request.
        std::optional<std::int64_t> copies;
        const char* row;
        const char* sheet;
        const char* icon;
        bool enabled;
    };
    // ISBN 4 has no request, so ownership and copies alone decide: 0 copies is unavailable, while
    // -1 counts as unknown and stays borrowable. A book the library does not own keeps the borrow
    // texts but gets the block icon and is disabled, even with 2 copies.
    const Case cases[] = {
        {"1", true, std::nullopt, "borrow_pending", "borrow_pending", "hourglass_empty", false},
        {"2", true, std::nullopt, "borrow_active", "borrow_active", "hourglass_empty", false},
        {"3", true, std::nullopt, "borrow_on_loan", "borrow_on_loan", "swap_horiz", false},
        {"5", true, std::nullopt, "borrow", "request_to_borrow", "swap_horiz", true},
        {"4", true, 0, "borrow_unavailable", "borrow_unavailable", "block", false},
        {"4", true, -1, "borrow", "request_to_borrow", "swap_horiz", true},
        {"4", false, 2, "borrow", "request_to_borrow", "block", false},
        {"", true, std::nullopt, "borrow", "request_to_borrow", "swap_horiz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.isbn) + " " + c.row);
        const auto label = state.labelFor(QString::fromLatin1(c.isbn), c.owned, c.copies);
        EXPECT_EQ(label.rowKey, QLatin1String(c.row));
        EXPECT_EQ(label.sheetKey, QLatin1String(c.sheet));
        EXPECT_EQ(label.sheetIcon, QLatin1String(c.icon));
        EXPECT_EQ(label.enabled, c.enabled);
    }
    // A reply that is not a list leaves the sets as they are.
    EXPECT_FALSE(state.load(ordered_json::object(), ordered_json::array(), url));
    // ISBN 1 came from the first load, so the refused reply was turned down before the sets were
    // cleared.
    EXPECT_TRUE(state.isPending(QStringLiteral("1")));
}

TEST(PeerBorrowState, EachAnswerMovesTheBookAndNamesTheMessage)
{
    struct Case
    {
        const char* name;
        // No value stands for a request that brought no reply at all; it ends like the 502.
        std::optional<ApiResponse> answer;
        const char* message;
        bool pending;
        bool lending;
    };
    // With 409 the error text only picks the message, and both cases move the book to lending.
    // With 200 the status decides: "rejected" clears the book, while "accepted" and "pending" keep
    // it pending.
    const Case cases[] = {
        {"already asked", answer(409, {{"error", "already_requested"}}), "borrow_on_loan", false,
         true},
        {"refused", answer(409, {{"error", "no copy"}}), "borrow_request_rejected_no_copy", false,
         true},
        {"rejected", answer(200, {{"status", "rejected"}}), "borrow_request_rejected_no_copy",
         false, false},
        {"accepted", answer(200, {{"status", "accepted"}}), "borrow_request_accepted", true, false},
        {"sent", answer(200, {{"status", "pending"}}), "borrow_request_sent", true, false},
        {"server error", answer(502, {{"error", "down"}}), "error_sending_request", false, false},
        {"failed", std::nullopt, "error_sending_request", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerBorrowState state;
        // The book is pending before the answer comes, so a false afterwards proves that settle
        // took it out.
        state.markSent(QStringLiteral("9"));
        ASSERT_TRUE(state.isPending(QStringLiteral("9")));
        const auto outcome = state.settle(QStringLiteral("9"), c.answer);
        EXPECT_EQ(outcome.messageKey, QLatin1String(c.message));
        EXPECT_EQ(state.isPending(QStringLiteral("9")), c.pending);
        EXPECT_EQ(state.isLending(QStringLiteral("9")), c.lending);
    }
    PeerBorrowState state;
    // Books without an ISBN share the empty key, so remembering one would block them all.
    state.markSent(QString());
    state.settle(QString(), answer(200, {{"status", "pending"}}));
    EXPECT_TRUE(state.canBorrow(QString(), true, std::nullopt)) << "no ISBN, no state remembered";
}
