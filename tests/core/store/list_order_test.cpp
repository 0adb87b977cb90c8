/*
 * Checks that encoded rows of differing lengths, appended to a buffer in storage order, are moved
 * within that buffer into list order, which is by shelf position and then by id.
 */
#include "core/store/sql/list_order.h"

#include <gtest/gtest.h>

#include <string>

using namespace vellumora;
using vellumora::core::store::ListOrder;

namespace {

struct Row
{
    std::int32_t position;
    std::int32_t id;
    std::string bytes;
};

// Writes the rows after a two-byte head in the given (storage) order and puts them in list order.
std::string ordered(const std::vector<Row>& rows)
{
    // These two bytes belong to no row and have to stay in front.
    std::string buffer = "hd";
    ListOrder order;
    for (const auto& row : rows) {
        protocol::CoreBook book;
        book.id = row.id;
        book.shelfPosition = row.position;
        // The row's start is noted before its bytes are appended: rows of 4, 1 and 2 bytes start
        // at 2, 6 and 7. The last row has no successor to mark its end, so apply() is given the
        // buffer's size.
        order.add(book, buffer.size());
        buffer += row.bytes;
    }
    order.apply(reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size());
    return buffer;
}

} // namespace

TEST(ListOrder, RowsOfAnyLengthTakeTheirPlaceInTheList)
{
    struct Case
    {
        const char* what;
        std::vector<Row> rows;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"already in order", {{1, 1, "a"}, {2, 2, "bb"}, {3, 3, "ccc"}}, "hdabbccc"},
        {"reordered", {{3, 1, "aaaa"}, {1, 2, "b"}, {2, 3, "cc"}}, "hdbccaaaa"},
        {"same position, lower id first", {{5, 4, "x"}, {5, 2, "yyy"}, {1, 9, "zz"}}, "hdzzyyyx"},
        {"empty row", {{2, 1, ""}, {1, 2, "q"}}, "hdq"},
        {"no rows", {}, "hd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ordered(c.rows), c.expected) << c.what;
}
