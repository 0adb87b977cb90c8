#include "booklist/xlsx_sheet.h"

#include "booklist/book_list_text.h"
#include "booklist/sheet_data_pieces.h"
#include "booklist/xlsx_xml.h"
#include "booklist/zip_archive.h"

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace vellumora::booklist {

namespace {

using namespace xlsx;

// Rows of a sheet's data are read a megabyte at a time (see splitSheetData).
constexpr std::size_t kSheetPieceBytes = 1 << 20;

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
    // What may still be unpacked or copied.
    std::uint64_t left() const { return left_; }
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

// `charge(bytes)` counts the text copied out of a shared string before it is copied.
template <class Charge>
SheetCell readCell(const pugi::xml_node& c, const std::vector<std::string>& sharedStrings,
                   Charge&& charge)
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
        charge(shared.size());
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

// The place of a row after the one numbered `last` (none for the first): its number "r"
// (one-based), else the one after the last.
std::size_t rowPlace(std::optional<std::size_t> last, std::string_view r)
{
    std::size_t rowIndex = last ? *last + 1 : 0;
    if (!r.empty()) {
        const auto number = parseInteger(r);
        // Numbers only grow: rows come in order, each at most once.
        if (!number || *number < 1 || static_cast<std::size_t>(*number) - 1 < rowIndex ||
            static_cast<std::size_t>(*number) > kMaxSheetRows)
            fail("The workbook is damaged (row number " + std::string(r) + ")");
        rowIndex = static_cast<std::size_t>(*number) - 1;
    }
    if (rowIndex >= kMaxSheetRows)
        fail("The workbook is damaged (a row lies beyond the last row)");
    return rowIndex;
}

std::optional<std::size_t> lastNumber(const std::vector<SheetRow>& rows)
{
    return rows.empty() ? std::nullopt : std::optional(rows.back().number());
}

// The cells of one <row> in the file's order; `cellCount` counts the sheet's cells so far.
template <class Charge>
SheetRow::Cells rowCells(const pugi::xml_node& row, const std::vector<std::string>& sharedStrings,
                         std::size_t& cellCount, std::size_t expected, Charge&& charge)
{
    SheetRow::Cells cells;
    cells.reserve(expected);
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
        cells.emplace_back(column, readCell(c, sharedStrings, charge));
    }
    return cells;
}

// The rows among the children of <sheetData>, read as one tree.
std::vector<SheetRow> treeRows(const pugi::xml_node& data,
                               const std::vector<std::string>& sharedStrings, Parts& parts)
{
    std::vector<SheetRow> rows;
    std::size_t cellCount = 0;
    const auto charge = [&](std::size_t bytes) { parts.charge(bytes); };
    for (auto row = data.first_child(); row; row = row.next_sibling()) {
        if (localName(row) != "row")
            continue;
        const auto place = rowPlace(lastNumber(rows), attribute(row, "r"));
        // Rows of one list mostly hold as many cells as the one before.
        const std::size_t expected = rows.empty() ? 0 : rows.back().cells().size();
        rows.emplace_back(place, rowCells(row, sharedStrings, cellCount, expected, charge));
    }
    return rows;
}

// A row of a piece, placed once the rows before it are known.
struct PieceRow
{
    std::string r;
    SheetRow::Cells cells;
};

// The rows of pieces read on several threads (see rowsInPieces): what they copy out of the
// shared strings and how many cells they hold count against the bounds together.
class PieceReader
{
public:
    // `outlineElements`: the elements of the part outside the pieces.
    PieceReader(const std::string& text, const std::vector<std::string>& sharedStrings,
                std::uint64_t budget, std::size_t outlineElements)
        : text_(text), sharedStrings_(sharedStrings), budget_(budget), elements_(outlineElements)
    {
    }

    // The rows of [begin, end); none when it is not XML or breaks a rule or bound (the part's
    // elements counted piece by piece, as the tree would count them all).
    std::optional<std::vector<PieceRow>> read(std::size_t begin, std::size_t end)
    {
        try {
            const auto elements = elementCount(std::string_view(text_).substr(begin, end - begin));
            if (elements_.fetch_add(elements) + elements > kMaxPartElements)
                return std::nullopt;
            pugi::xml_document piece;
            if (!piece.load_buffer(text_.data() + begin, end - begin,
                                   kParseOptions | pugi::parse_fragment, pugi::encoding_utf8))
                return std::nullopt;
            std::vector<PieceRow> rows;
            const auto charge = [&](std::size_t bytes) {
                if (copied_.fetch_add(bytes) + bytes > budget_)
                    tooLarge("");
            };
            for (auto row = piece.first_child(); row; row = row.next_sibling()) {
                if (localName(row) != "row")
                    continue;
                std::size_t count = 0;
                const std::size_t expected = rows.empty() ? 0 : rows.back().cells.size();
                auto cells = rowCells(row, sharedStrings_, count, expected, charge);
                if (cells_.fetch_add(count) + count > kMaxSheetCells)
                    return std::nullopt;
                rows.push_back({std::string(attribute(row, "r")), std::move(cells)});
            }
            return rows;
        } catch (...) {
            return std::nullopt;
        }
    }

    std::uint64_t copied() const { return copied_.load(); }

private:
    const std::string& text_;
    const std::vector<std::string>& sharedStrings_;
    const std::uint64_t budget_;
    std::atomic<std::uint64_t> copied_{0};
    std::atomic<std::size_t> cells_{0};
    std::atomic<std::size_t> elements_;
};

// How far the rows of a sheet read in pieces went: all of them handed over, or `handed` rows
// before a piece failed (none when the part is not plainly cut).
struct PiecesRead
{
    bool complete = false;
    std::size_t handed = 0;
};

// The rows of a sheet read a piece of its data at a time, the pieces parsed on up to four
// helper threads (the rows of 100k books took a third of a second on one) and handed to `take`
// in order as soon as a piece and those before it are read. Stops at the first piece that is not
// plainly cut or fails; the reader then goes over the part as one tree, which gives the same rows
// (the first `handed` of them already taken) or fails as the file deserves.
PiecesRead rowsInPieces(const std::string& text, const std::vector<std::string>& sharedStrings,
                        Parts& parts, const SheetRowBatches& take)
{
    const auto split = splitSheetData(text, kSheetPieceBytes);
    if (!split)
        return {};
    pugi::xml_document outline;
    if (!outline.load_buffer(split->outline.data(), split->outline.size(), kParseOptions))
        return {};
    // The data cut out must be that of the <sheetData> the tree would give.
    const auto data = child(child(outline, "worksheet"), "sheetData");
    const auto first = outline.find_node(
        [](const pugi::xml_node& node) { return localName(node) == "sheetData"; });
    if (!data || data != first || data.first_child())
        return {};

    const auto& pieces = split->pieces;
    PieceReader reader(text, sharedStrings, parts.left(), elementCount(split->outline));
    std::vector<std::optional<std::vector<PieceRow>>> read(pieces.size());
    std::vector<bool> ready(pieces.size(), false);
    std::mutex readMutex;
    std::condition_variable pieceReady;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (auto i = next.fetch_add(1); i < pieces.size(); i = next.fetch_add(1)) {
            auto rows = reader.read(pieces[i].first, pieces[i].second);
            {
                const std::lock_guard lock(readMutex);
                read[i] = std::move(rows);
                ready[i] = true;
            }
            pieceReady.notify_all();
        }
    };
    std::vector<std::thread> helpers;
    // The helpers stop taking pieces and are joined however the handing over ends.
    struct JoinHelpers
    {
        std::vector<std::thread>& threads;
        std::atomic<std::size_t>& next;
        std::size_t count;
        ~JoinHelpers()
        {
            next.store(count);
            for (auto& thread : threads)
                thread.join();
        }
    } joinHelpers{helpers, next, pieces.size()};
    const std::size_t threads = std::min<std::size_t>(
        {4, pieces.size(), std::max(1u, std::thread::hardware_concurrency())});
    helpers.reserve(threads);
    try {
        for (std::size_t i = 0; i < threads; ++i)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads read the same pieces.
    }
    if (helpers.empty())
        work();

    PiecesRead out;
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::optional<std::vector<PieceRow>> piece;
        {
            std::unique_lock lock(readMutex);
            pieceReady.wait(lock, [&] { return ready[i]; });
            piece = std::move(read[i]);
        }
        if (!piece)
            return out;
        std::vector<SheetRow> rows;
        rows.reserve(piece->size());
        try {
            for (auto& row : *piece) {
                last = rowPlace(last, row.r);
                rows.emplace_back(*last, std::move(row.cells));
            }
        } catch (const BookListError&) {
            return out;
        }
        piece.reset();
        out.handed += rows.size();
        if (!rows.empty())
            take(std::move(rows));
    }
    parts.charge(reader.copied());
    out.complete = true;
    return out;
}

} // namespace

void readFirstSheetInBatches(std::string_view bytes, const SheetRowBatches& take)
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
        return;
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
    // The pieces count the part's elements as they go; a part with too many is read no further
    // and refused below, before it is parsed as one tree.
    const auto inPieces = rowsInPieces(*sheetText, sharedStrings, zip, take);
    if (inPieces.complete)
        return;
    // Read as one tree, failing as the part's bounds, XML or rows do.
    const auto sheet = parse(*sheetText, *sheetPath);
    auto rows = treeRows(child(child(sheet, "worksheet"), "sheetData"), sharedStrings, zip);
    if (rows.size() > inPieces.handed) {
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(inPieces.handed));
        take(std::move(rows));
    }
}

std::vector<SheetRow> readFirstSheet(std::string_view bytes)
{
    std::vector<SheetRow> rows;
    readFirstSheetInBatches(bytes, [&](std::vector<SheetRow>&& batch) {
        if (rows.empty())
            rows = std::move(batch);
        else
            rows.insert(rows.end(), std::make_move_iterator(batch.begin()),
                        std::make_move_iterator(batch.end()));
    });
    return rows;
}

} // namespace vellumora::booklist
