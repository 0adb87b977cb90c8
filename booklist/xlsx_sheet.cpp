#include "booklist/xlsx_sheet.h"

#include "booklist/book_list_text.h"
#include "booklist/zip_archive.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace vellumora::booklist {

namespace {

[[noreturn]] void fail(const std::string& message)
{
    throw BookListError(BookListError::Kind::Unreadable, message);
}

// Element names without their namespace prefix: some writers spell "x:row" where others write
// "row".
std::string_view localName(const pugi::xml_node& node)
{
    std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& node, std::string_view name)
{
    for (auto c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == name)
            return c;
    return {};
}

std::string_view attribute(const pugi::xml_node& node, std::string_view name)
{
    for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
        std::string_view n = a.name();
        const auto colon = n.find(':');
        if ((colon == std::string_view::npos ? n : n.substr(colon + 1)) == name)
            return a.value();
    }
    return {};
}

// Elements as the XML parser would count them: every "<" that opens one. Counted before parsing,
// since the parsed tree takes several times the text's size.
std::size_t elementCount(std::string_view text)
{
    std::size_t count = 0;
    for (auto at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1))
        if (at + 1 < text.size() && text[at + 1] != '/' && text[at + 1] != '?' &&
            text[at + 1] != '!')
            ++count;
    return count;
}

[[noreturn]] void tooLarge(const std::string& what)
{
    throw BookListError(BookListError::Kind::TooLarge, "The workbook is too large (" + what + ")");
}

pugi::xml_document parse(const std::string& text, const std::string& what)
{
    if (elementCount(text) > kMaxPartElements)
        tooLarge(what + " holds more than " + std::to_string(kMaxPartElements) + " elements");
    pugi::xml_document document;
    const auto result = document.load_buffer(text.data(), text.size(),
                                             pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
        fail("The workbook is damaged (" + what + " is not valid XML: " + result.description() +
             ")");
    return document;
}

// Stored strings escape control characters as _xHHHH_.
std::string unescapeOoxml(std::string text)
{
    if (text.find("_x") == std::string::npos)
        return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            unsigned code = 0;
            const auto [end, ec] = std::from_chars(&text[i + 2], &text[i + 6], code, 16);
            if (ec == std::errc() && end == &text[i + 6]) {
                if (code < 0x80) {
                    out.push_back(static_cast<char>(code));
                } else if (code < 0x800) {
                    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                } else {
                    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
                i += 6;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The text of a string item (<si> or <is>): its <t>, or its rich-text runs <r><t> joined.
// Phonetic runs (<rPh>) are reading aids, not part of the text.
std::string stringItem(const pugi::xml_node& item)
{
    std::string out;
    for (auto c = item.first_child(); c; c = c.next_sibling()) {
        const auto name = localName(c);
        if (name == "t")
            out += c.text().get();
        else if (name == "r")
            out += child(c, "t").text().get();
    }
    return unescapeOoxml(std::move(out));
}

// A relationship target relative to the folder of the part that names it.
std::string resolve(const std::string& folder, std::string_view target)
{
    if (!target.empty() && target.front() == '/')
        return std::string(target.substr(1));
    std::string path = folder;
    while (target.substr(0, 3) == "../") {
        target.remove_prefix(3);
        if (!path.empty())
            path.pop_back();
        const auto slash = path.rfind('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    return path + std::string(target);
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string relsOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + "_rels/" + path.substr(folder.size()) + ".rels";
}

struct Relationship
{
    std::string type;
    std::string target;
};

// Reads the parts of one workbook, all of them together unpacking to at most kMaxWorkbookBytes.
// The texts that cells copy out of the shared strings count against the same bound: a cell names
// a shared string in a few bytes, and a small file whose cells all name one large string would
// otherwise unpack to gigabytes.
class Parts
{
public:
    explicit Parts(std::string_view bytes) : zip_(bytes) {}

    bool contains(const std::string& name) const { return zip_.contains(name); }
    std::optional<std::string> read(const std::string& name)
    {
        auto text = zip_.read(name, std::min<std::uint64_t>(left_, ZipArchive::kMaxEntryBytes));
        if (text)
            left_ -= text->size();
        return text;
    }
    // Counts `bytes` of text copied out of the parts.
    void charge(std::size_t bytes)
    {
        if (bytes > left_)
            tooLarge("its cells' texts unpack to more than " +
                     std::to_string(kMaxWorkbookBytes / (1024 * 1024)) + " MiB");
        left_ -= bytes;
    }

private:
    ZipArchive zip_;
    std::uint64_t left_ = kMaxWorkbookBytes;
};

std::vector<std::pair<std::string, Relationship>> relationships(Parts& zip, const std::string& part)
{
    std::vector<std::pair<std::string, Relationship>> out;
    const auto text = zip.read(relsOf(part));
    if (!text)
        return out;
    const auto document = parse(*text, relsOf(part));
    const auto root = child(document, "Relationships");
    for (auto r = root.first_child(); r; r = r.next_sibling())
        if (localName(r) == "Relationship")
            out.push_back({std::string(attribute(r, "Id")),
                           {std::string(attribute(r, "Type")),
                            resolve(folderOf(part), attribute(r, "Target"))}});
    return out;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

SheetCell numberCell(std::string_view value)
{
    SheetCell cell;
    const auto text = trim(value);
    if (const auto integer = parseInteger(text)) {
        cell.type = SheetCell::Type::Integer;
        cell.integer = *integer;
    } else if (const auto real = parseReal(text)) {
        cell.type = SheetCell::Type::Real;
        cell.real = *real;
    } else {
        cell.type = SheetCell::Type::Other;
        cell.text = text;
    }
    return cell;
}

SheetCell readCell(const pugi::xml_node& c, const std::vector<std::string>& sharedStrings,
                   Parts& parts)
{
    SheetCell cell;
    const auto type = attribute(c, "t");
    if (type == "inlineStr") {
        if (const auto is = child(c, "is")) {
            cell.type = SheetCell::Type::Text;
            cell.text = stringItem(is);
        }
        return cell;
    }
    const auto v = child(c, "v");
    if (!v)
        return cell;
    const std::string_view value = v.text().get();
    if (type == "s") {
        const auto index = parseInteger(trim(value));
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= sharedStrings.size())
            fail("The workbook is damaged (a cell names a shared string that does not exist)");
        cell.type = SheetCell::Type::Text;
        const auto& shared = sharedStrings[static_cast<std::size_t>(*index)];
        parts.charge(shared.size());
        cell.text = shared;
    } else if (type == "b") {
        cell.type = SheetCell::Type::Boolean;
        cell.boolean = trim(value) == "1" || lowerCase(trim(value)) == "true";
    } else if (type.empty() || type == "n") {
        cell = numberCell(value);
    } else {
        cell.type = SheetCell::Type::Other;
        cell.text = unescapeOoxml(std::string(value));
    }
    return cell;
}

} // namespace

std::string SheetCell::textForm() const
{
    switch (type) {
    case Type::Empty:
        return {};
    case Type::Text:
    case Type::Other:
        return text;
    case Type::Integer:
        return std::to_string(integer);
    case Type::Real:
        return realText(real);
    case Type::Boolean:
        return boolean ? "true" : "false";
    }
    return {};
}

std::string realText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
        auto [end, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        std::string text(buffer, end);
        // The exponent without leading zeros: "1.5e-7", not "1.5e-07".
        const auto e = text.find('e');
        std::string mantissa = text.substr(0, e);
        std::string exponent = text.substr(e + 2);
        while (exponent.size() > 1 && exponent.front() == '0')
            exponent.erase(0, 1);
        return mantissa + "e" + text[e + 1] + exponent;
    }
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, end);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::size_t columnIndex(std::string_view reference)
{
    std::size_t index = 0;
    std::size_t letters = 0;
    for (const char c : reference) {
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper < 'A' || upper > 'Z')
            break;
        index = index * 26 + static_cast<std::size_t>(upper - 'A' + 1);
        if (++letters > 3)
            fail("The workbook is damaged (cell reference " + std::string(reference) + ")");
    }
    if (letters == 0)
        fail("The workbook is damaged (cell reference " + std::string(reference) + ")");
    return index - 1;
}

SheetRow::SheetRow(std::size_t number, Cells cells) : number_(number), cells_(std::move(cells))
{
    // Files write cells left to right; put the rare others in order, the later of two in one
    // column winning.
    if (std::is_sorted(cells_.begin(), cells_.end(),
                       [](const auto& a, const auto& b) { return a.first <= b.first; }))
        return;
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Cells kept;
    kept.reserve(cells_.size());
    for (auto& cell : cells_) {
        if (!kept.empty() && kept.back().first == cell.first)
            kept.back() = std::move(cell);
        else
            kept.push_back(std::move(cell));
    }
    cells_ = std::move(kept);
}

const SheetCell& SheetRow::operator[](std::size_t column) const
{
    static const SheetCell empty;
    const auto it =
        std::lower_bound(cells_.begin(), cells_.end(), column,
                         [](const auto& cell, std::size_t c) { return cell.first < c; });
    return it != cells_.end() && it->first == column ? it->second : empty;
}

std::vector<SheetRow> readFirstSheet(std::string_view bytes)
{
    if (!ZipArchive::looksLikeZip(bytes))
        fail("The file is not an XLSX workbook (not a zip archive)");
    Parts zip(bytes);

    std::string workbookPath = "xl/workbook.xml";
    for (const auto& [id, rel] : relationships(zip, ""))
        if (endsWith(rel.type, "/officeDocument"))
            workbookPath = rel.target;
    const auto workbookText = zip.read(workbookPath);
    if (!workbookText)
        fail("The file is not an XLSX workbook (it has no workbook part)");
    const auto workbook = parse(*workbookText, workbookPath);
    const auto rels = relationships(zip, workbookPath);

    std::vector<std::string> sharedStrings;
    std::optional<std::string> sharedStringsPath;
    for (const auto& [id, rel] : rels)
        if (endsWith(rel.type, "/sharedStrings"))
            sharedStringsPath = rel.target;
    if (!sharedStringsPath && zip.contains(folderOf(workbookPath) + "sharedStrings.xml"))
        sharedStringsPath = folderOf(workbookPath) + "sharedStrings.xml";
    if (sharedStringsPath) {
        if (const auto text = zip.read(*sharedStringsPath)) {
            const auto document = parse(*text, *sharedStringsPath);
            const auto sst = child(document, "sst");
            for (auto si = sst.first_child(); si; si = si.next_sibling()) {
                if (localName(si) != "si")
                    continue;
                if (sharedStrings.size() == kMaxSheetCells)
                    tooLarge("more than " + std::to_string(kMaxSheetCells) + " shared strings");
                sharedStrings.push_back(stringItem(si));
            }
        }
    }

    const auto sheets = child(child(workbook, "workbook"), "sheets");
    const auto first = child(sheets, "sheet");
    if (!first)
        return {};
    std::optional<std::string> sheetPath;
    const auto sheetId = attribute(first, "id");
    for (const auto& [id, rel] : rels)
        if (id == sheetId)
            sheetPath = rel.target;
    if (!sheetPath)
        fail("The workbook is damaged (its first sheet has no part)");
    const auto sheetText = zip.read(*sheetPath);
    if (!sheetText)
        fail("The workbook is damaged (its first sheet is missing)");
    const auto sheet = parse(*sheetText, *sheetPath);
    const auto data = child(child(sheet, "worksheet"), "sheetData");

    std::vector<SheetRow> rows;
    std::size_t cellCount = 0;
    for (auto row = data.first_child(); row; row = row.next_sibling()) {
        if (localName(row) != "row")
            continue;
        std::size_t rowIndex = rows.empty() ? 0 : rows.back().number() + 1;
        if (const auto r = attribute(row, "r"); !r.empty()) {
            const auto number = parseInteger(r);
            // Numbers only grow: rows come in order, each at most once.
            if (!number || *number < 1 || static_cast<std::size_t>(*number) - 1 < rowIndex ||
                static_cast<std::size_t>(*number) > kMaxSheetRows)
                fail("The workbook is damaged (row number " + std::string(r) + ")");
            rowIndex = static_cast<std::size_t>(*number) - 1;
        }
        if (rowIndex >= kMaxSheetRows)
            fail("The workbook is damaged (a row lies beyond the last row)");
        SheetRow::Cells cells;
        std::size_t width = 0;
        for (auto c = row.first_child(); c; c = c.next_sibling()) {
            if (localName(c) != "c")
                continue;
            std::size_t column = width;
            if (const auto ref = attribute(c, "r"); !ref.empty())
                column = columnIndex(ref);
            if (column >= kMaxSheetColumns)
                fail("The workbook is damaged (a cell lies beyond the last column)");
            if (++cellCount > kMaxSheetCells)
                tooLarge("more than " + std::to_string(kMaxSheetCells) + " cells");
            width = std::max(width, column + 1);
            cells.emplace_back(column, readCell(c, sharedStrings, zip));
        }
        rows.emplace_back(rowIndex, std::move(cells));
    }
    return rows;
}

} // namespace vellumora::booklist
