#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumora::booklist {

// A worksheet part cut for reading piece by piece: the content of its first <sheetData> cut after
// row end tags into pieces, and the part without that content. A sheet of 100k rows parsed as one
// tree took a hundred megabytes and most of the reading time went to the kernel handing out
// fresh pages; pieces of a megabyte reuse the same few.
//
// The cut is found by looking at the text, not by parsing it: the caller parses the outline and
// each piece, checks that the outline's first <sheetData> is its root's, and reads the part as one
// tree when anything fails. A comment or CDATA section the cut falls into leaves a piece that does
// not parse; a piece that parses on its own is exactly that stretch of the tree.
struct SheetDataPieces
{
    // [begin, end) of each piece in the part's text, in order, together the whole content.
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    // The part with the content of that <sheetData> left out.
    std::string outline;
};

// The pieces of `text` (a worksheet part), each but the last at least `pieceBytes` long. None when
// the part is not UTF-8 (a byte order mark or declared encoding of another), or when no
// <sheetData> start and end tags with content between them are found.
std::optional<SheetDataPieces> splitSheetData(std::string_view text, std::size_t pieceBytes);

} // namespace vellumora::booklist
