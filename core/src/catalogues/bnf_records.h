#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumora::core::catalogues {

// One bibliographic record of the national library's catalogue (UNIMARC), reduced to what a book
// needs. Every text is trimmed and free of the catalogue's non-sorting marks.
struct BnfRecord
{
    std::optional<std::string> title;       // 200 $a
    std::vector<std::string> authors;       // 700/701 "$b $a", else 710-712 $a, else 200 $f
    std::optional<std::string> publisher;   // 214 or 210 $c
    std::optional<std::string> year;        // 214 or 210 $d, else 100 $a
    std::optional<std::uint32_t> pageCount; // 215 $a ("1 vol. (186 p.)")
    std::optional<std::string> language;    // 101 $a ("fre")
    std::optional<std::string> summary;     // 330 $a
    std::vector<std::string> isbns;         // every 010 $a, digits and X, each once
    std::optional<std::string> permalink;   // 003 when it is an http(s) address
    std::optional<std::string> ark;         // the record's identifier ("ark:/12148/cb…")

    // The ISBN to show: `wanted` when the record carries it, else its first ISBN-13, else its
    // first ISBN.
    std::optional<std::string> preferredIsbn(std::string_view wanted = {}) const;
};

// Reads the records of an SRU searchRetrieve answer packed as XML, at most `limit` of them, in
// the answer's order. Records without a title are skipped. An answer that is not well-formed XML,
// a diagnostic or an empty result gives none. The reader resolves no DTD and no entity beyond
// XML's own, so the answer cannot make it read files or expand without bound.
std::vector<BnfRecord> readBnfRecords(std::string_view xml, std::size_t limit);

} // namespace vellumora::core::catalogues
