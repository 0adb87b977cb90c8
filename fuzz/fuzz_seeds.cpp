// Writes starting inputs for the fuzz targets into two folders: bridge messages of each decoded
// kind, and book lists (CSV and workbooks) as the import meets them.

#include "wire_decoder.h"

#include "fixtures/book_lists/xlsx_writer.h"

#include <filesystem>
#include <fstream>
#include <iostream>

using namespace vellumora;

namespace {

void write(const std::filesystem::path& file, char first, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.put(first);
    out << bytes;
}

template <class T> std::string encoded(const T& value)
{
    wire::VectorWriter w(64);
    protocol::encode(w, value);
    const auto bytes = w.take();
    return std::string(bytes.begin(), bytes.end());
}

template <std::size_t... I>
void writeWireSeeds(const std::filesystem::path& folder, std::index_sequence<I...>)
{
    // Each kind's default value, and one with a few fields set where the kind allows.
    ((write(folder / ("kind-" + std::to_string(I)), static_cast<char>(I),
            encoded(std::tuple_element_t<I, fuzz::Decoded>{}))),
     ...);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: fuzz_seeds WIRE_FOLDER BOOK_LIST_FOLDER\n";
        return 2;
    }
    const std::filesystem::path wireFolder = argv[1], listFolder = argv[2];
    std::filesystem::create_directories(wireFolder);
    std::filesystem::create_directories(listFolder);

    writeWireSeeds(wireFolder, std::make_index_sequence<fuzz::kDecodedKinds>());
    protocol::CoreBook book;
    book.id = 7;
    book.title = "Dune";
    book.author = "Frank Herbert";
    book.subjects = R"(["SF"])";
    write(wireFolder / "books", 7, encoded(std::vector<protocol::CoreBook>{book, book}));
    write(wireFolder / "texts", 3, encoded(std::vector<std::string>{"a", "Étranger", ""}));

    write(listFolder / "csv", 0,
          "Title,Author,ISBN,Publisher,Year\nDune,Frank Herbert,9780441013593,Ace,1965\n"
          "\"Quoted, title\",\"A \"\"B\"\"\",,,\n");
    write(listFolder / "text", 0, "Titre;Auteur\nL'Étranger;Camus\n");
    write(listFolder / "xlsx", 1,
          fixtures::rowsXlsx({{std::string("Title"), std::string("ISBN"), std::string("read"),
                               std::string("Shelves")},
                              {std::string("Dune"), 9780441013593.0, true, std::string("SF")},
                              {std::string("Kindred"), std::int64_t(1), false, std::string("")}}));
    write(listFolder / "xlsx-shared", 1,
          fixtures::workbookXlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                 "<row r=\"3\"><c r=\"C3\" t=\"s\"><v>1</v></c></row>",
                                 "<si><t>Title</t></si><si><r><t>Le </t></r><r><t>Prince</t>"
                                 "</r></si>"));
    return 0;
}
