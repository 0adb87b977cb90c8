// Reads fuzzer bytes as a book list: an even first byte as CSV or text, an odd one as an xlsx
// workbook. Any input either reads or fails with BookListError, within the readers' bounds.

#include "booklist/book_list_text.h"
#include "booklist/csv_book_list.h"
#include "booklist/sheet_book_list.h"
#include "booklist/xlsx_sheet.h"

#include <cstdint>
#include <string_view>

using namespace vellumora::booklist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] % 2 == 0)
            readCsvBookList(bytes, kCsvNoTitleMessage);
        else
            readSheetBookList(readFirstSheet(bytes));
    } catch (const BookListError&) {
    }
    return 0;
}
