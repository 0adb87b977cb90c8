#include "booklist/sheet_data_pieces.h"

#include "booklist/book_list_text.h"

#include <algorithm>
#include <functional>

namespace vellumora::booklist {

namespace {

bool isTagBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameChar(char c)
{
    return !isTagBlank(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'';
}

// An XML declaration naming no encoding or UTF-8.
bool declaresUtf8(std::string_view declaration)
{
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return true;
    const auto open = declaration.find_first_of("\"'", at);
    if (open == std::string_view::npos)
        return false;
    const auto close = declaration.find(declaration[open], open + 1);
    if (close == std::string_view::npos)
        return false;
    const auto value = lowerCase(declaration.substr(open + 1, close - open - 1));
    return value == "utf-8" || value == "utf8";
}

// The name at `at` ("x:row" or "row") ends at the returned position and has the local part
// `local`; npos otherwise.
std::size_t nameWithLocalPart(std::string_view text, std::size_t at, std::string_view local)
{
    std::size_t end = at;
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    const auto name = text.substr(at, end - at);
    const auto colon = name.find(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == local
               ? end
               : std::string_view::npos;
}

// The first start tag named `local` (any prefix) from `from`: where its '<' is and one past its
// '>'. The tag's attributes are read past their quotes.
std::optional<std::pair<std::size_t, std::size_t>> startTag(std::string_view text, std::size_t from,
                                                            std::string_view local)
{
    for (auto open = text.find('<', from); open != std::string_view::npos;
         open = text.find('<', open + 1)) {
        const auto nameEnd = nameWithLocalPart(text, open + 1, local);
        if (nameEnd == std::string_view::npos)
            continue;
        char quote = 0;
        for (auto i = nameEnd; i < text.size(); ++i) {
            const char c = text[i];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                return std::pair{open, i + 1};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The first end tag named `local` (any prefix) from `from`: where its '<' is and one past its '>'.
// Found by looking for the name itself, which skips through a sheet's many other end tags.
std::optional<std::pair<std::size_t, std::size_t>> endTag(std::string_view text, std::size_t from,
                                                          std::string_view local)
{
    const std::boyer_moore_horspool_searcher search(local.begin(), local.end());
    for (auto hit = text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size()));;
         ++hit) {
        hit = std::search(hit, text.end(), search);
        if (hit == text.end())
            return std::nullopt;
        // Back to the start of the name the text is in, which must follow "</" at `from` or
        // later.
        auto nameStart = static_cast<std::size_t>(hit - text.begin());
        while (nameStart > from && isNameChar(text[nameStart - 1]))
            --nameStart;
        if (nameStart < from + 2 || text[nameStart - 1] != '/' || text[nameStart - 2] != '<')
            continue;
        auto at = nameWithLocalPart(text, nameStart, local);
        if (at == std::string_view::npos)
            continue;
        while (at < text.size() && isTagBlank(text[at]))
            ++at;
        if (at < text.size() && text[at] == '>')
            return std::pair{nameStart - 2, at + 1};
    }
}

} // namespace

std::optional<SheetDataPieces> splitSheetData(std::string_view text, std::size_t pieceBytes)
{
    std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (at >= text.size() || text[at] != '<')
        return std::nullopt; // another byte order mark, or not XML
    if (text.substr(at).starts_with("<?xml")) {
        const auto end = text.find("?>", at);
        if (end == std::string_view::npos || !declaresUtf8(text.substr(at, end - at)))
            return std::nullopt;
    }
    const auto start = startTag(text, at, "sheetData");
    if (!start || text[start->second - 2] == '/')
        return std::nullopt;
    const auto end = endTag(text, start->second, "sheetData");
    if (!end || end->first == start->second)
        return std::nullopt;

    SheetDataPieces out;
    const std::size_t dataEnd = end->first;
    std::size_t begin = start->second;
    while (begin < dataEnd) {
        std::size_t cut = dataEnd;
        if (dataEnd - begin > pieceBytes)
            if (const auto row = endTag(text, begin + pieceBytes, "row"); row)
                cut = std::min(row->second, dataEnd);
        out.pieces.emplace_back(begin, cut);
        begin = cut;
    }
    out.outline = std::string(text.substr(0, start->second));
    out.outline += text.substr(dataEnd);
    return out;
}

} // namespace vellumora::booklist
