/*
 * Byte-level text rules used by both the CSV and the sheet readers, plus the size and status rules
 * for refused files. Header cells pass through trim and lowerCase before the ISBN tests, which
 * compare lower-case bytes and would miss "ISBN" as typed. The two number parsers do not skip
 * white space, so callers trim first. No function here keeps state.
 */
#include "booklist/book_list_text.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace vellumora::booklist {

void checkFileSize(std::uint64_t bytes)
{
    // The bound itself passes: 52,428,800 bytes are accepted, one more throws.
    if (bytes > kMaxFileBytes)
        throw BookListError(BookListError::Kind::TooLarge,
                            "The file is too large to import (over " +
                                std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB)");
}

int refusalStatus(BookListError::Kind kind)
{
    switch (kind) {
    case BookListError::Kind::Rejected:
        return 400;
    case BookListError::Kind::TooLarge:
        return 413;
    case BookListError::Kind::Unreadable:
        break;
    }
    // Unreadable lands here; with no default in the switch, compilers can still warn about an
    // unhandled kind.
    return 422;
}

bool isWorkbookName(std::string_view name)
{
    constexpr std::string_view suffix = ".xlsx";
    // The length test comes first because the subtraction would wrap around for a name shorter
    // than five bytes.
    return name.size() >= suffix.size() &&
           lowerCase(name.substr(name.size() - suffix.size())) == suffix;
}

namespace {

// The length of the blank that `text` starts (or, with `atEnd`, ends) with; 0 when none.
std::size_t blankAt(std::string_view text, bool atEnd)
{
    if (text.empty())
        return 0;
    const auto c = static_cast<unsigned char>(atEnd ? text.back() : text.front());
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    // Compared whole, so a character that merely shares a byte stays: "à" is C3 A0 and does not
    // match the no-break space C2 A0.
    for (std::string_view wide : {std::string_view("\xC2\xA0"), std::string_view("\xEF\xBB\xBF")}) {
        if (text.size() >= wide.size() &&
            (atEnd ? text.substr(text.size() - wide.size()) : text.substr(0, wide.size())) == wide)
            return wide.size();
    }
    return 0;
}

} // namespace

std::string trim(std::string_view text)
{
    // Each pass removes at least one byte, so a byte-order mark followed by spaces goes completely
    // and all-blank text ends empty.
    while (const auto n = blankAt(text, false))
        text.remove_prefix(n);
    while (const auto n = blankAt(text, true))
        text.remove_suffix(n);
    return std::string(text);
}

bool isIsbn13Header(std::string_view cell)
{
    return cell == "isbn13" || cell == "isbn 13";
}

bool isIsbnHeader(std::string_view cell)
{
    // Also true for ISBN13 headers, so callers looking for the other column exclude those
    // themselves.
    return cell.find("isbn") != std::string_view::npos;
}

std::string lowerCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(std::tolower(c)));
            continue;
        }
        if (i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            // U+00C0..U+00DE (except U+00D7 ×) lower-case by adding 0x20.
            if (c == 0xC3 && next >= 0x80 && next <= 0x9E && next != 0x97) {
                out.push_back(static_cast<char>(c));
                out.push_back(static_cast<char>(next + 0x20));
                ++i;
                continue;
            }
            // Latin Extended-A (U+0100..U+017F): capitals at even code points, with a few
            // exceptions that do not matter for header words; Œ (U+0152) is among the pairs.
            if ((c == 0xC4 || c == 0xC5) && next >= 0x80 && next <= 0xBF) {
                // Œ is C5 92: 0x05 shifted left by six plus 0x12 gives 0x152, which is even, so
                // 0x153 is written back as C5 93.
                const unsigned code = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
                const bool oddPairs = (code >= 0x139 && code <= 0x148) || code >= 0x179;
                const bool capital = oddPairs ? (code % 2 == 1) : (code % 2 == 0);
                const unsigned lower = capital && code != 0x130 && code != 0x178 ? code + 1 : code;
                out.push_back(static_cast<char>(0xC0 | (lower >> 6)));
                out.push_back(static_cast<char>(0x80 | (lower & 0x3F)));
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    // from_chars takes a minus sign but no plus, hence the step above. Comparing `end` with the
    // end of the text refuses a partial read such as "12a".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<double> parseReal(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace vellumora::booklist
