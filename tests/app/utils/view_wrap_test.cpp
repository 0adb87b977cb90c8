// A label of the interface breaks its lines between words: `Text.Wrap` breaks inside a word as
// soon as it is wider than the line ("Wiederherstell|ungscode" in German at the largest text
// size), so views use `Text.WordWrap`. Codes, keys and addresses that are one long word on
// purpose say so with `WrapAnywhere` or `WrapAtWordBoundaryOrAnywhere`.

#include "support/build_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(ViewWrap, LabelsBreakBetweenWordsOnly)
{
    const fs::path root = vellumora::testing::sourceDir();
    static const std::regex insideWords(R"(\b(Text|Label)\.Wrap\b)");
    std::vector<std::string> found;
    std::size_t views = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "app/ui")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".qml")
            continue;
        ++views;
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            if (std::regex_search(line, insideWords))
                found.push_back(fs::relative(entry.path(), root).string() + ":" +
                                std::to_string(number));
        }
    }
    EXPECT_GT(views, 300u) << "the views were not found under " << root;
    std::ostringstream list;
    for (const auto& f : found)
        list << "\n  " << f;
    EXPECT_TRUE(found.empty()) << "wrap with Text.WordWrap:" << list.str();
}

} // namespace
