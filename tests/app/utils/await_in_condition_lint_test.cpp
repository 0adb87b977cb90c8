// No coroutine awaits inside the condition of an if, while, for or switch. g++ 12 lays out the
// frame of a coroutine that declares no local variable wrongly when one of its conditions awaits:
// the handle it hands to what it awaits points 8 bytes before its real frame, so the first
// resumption jumps through whatever lies there (switching the network on crashed that way). Await
// into a named local first, then test the local. The rule holds for every C++ source of the tree,
// so a function that loses its last local later cannot bring the fault back.

#include "support/build_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The source with comments blanked and string and character literals emptied (raw strings too);
// line breaks stay where they were, so line numbers still match.
std::string masked(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto keepBreaks = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < text.size(); ++k)
            if (text[k] == '\n')
                out.push_back('\n');
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n')
                ++i;
            if (i < text.size())
                out.push_back('\n');
        } else if (text.compare(i, 2, "/*") == 0) {
            const auto end = text.find("*/", i + 2);
            const auto stop = end == std::string::npos ? text.size() : end + 2;
            keepBreaks(i, stop);
            i = stop - 1;
        } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
                   (i == 0 || !isWordChar(text[i - 1]) || text[i - 1] == '8' ||
                    text[i - 1] == 'u' || text[i - 1] == 'U' || text[i - 1] == 'L')) {
            const auto open = text.find('(', i + 2);
            const std::string close = ')' + text.substr(i + 2, open - i - 2) + '"';
            const auto end = open == std::string::npos ? open : text.find(close, open + 1);
            const auto stop = end == std::string::npos ? text.size() : end + close.size();
            out += "\"\"";
            keepBreaks(i, stop);
            i = stop - 1;
        } else if (c == '"' || c == '\'') {
            // A quote inside a number is a digit separator (1'000'000).
            if (c == '\'' && i > 0 && isWordChar(text[i - 1])) {
                std::size_t start = i;
                while (start > 0 && (isWordChar(text[start - 1]) || text[start - 1] == '\''))
                    --start;
                if (std::isdigit(static_cast<unsigned char>(text[start]))) {
                    out.push_back(c);
                    continue;
                }
            }
            out.push_back(c);
            for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i)
                if (text[i] == '\\')
                    ++i;
            out.push_back(c);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The lines of the conditions (if, while, for, switch headers) that await, in source order.
std::vector<int> awaitingConditions(const std::string& source)
{
    std::vector<int> lines;
    const std::string text = masked(source);
    if (text.find("co_await") == std::string::npos && text.find("co_yield") == std::string::npos)
        return lines;
    static const std::regex header(R"(\b(if|while|for|switch)\s*(constexpr\s*)?\()");
    static const std::regex await(R"(\bco_(await|yield)\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), header);
         it != std::sregex_iterator(); ++it) {
        const auto open = static_cast<std::size_t>(it->position(0) + it->length(0));
        std::size_t close = open;
        for (int depth = 1; close < text.size() && depth > 0; ++close)
            depth += text[close] == '(' ? 1 : text[close] == ')' ? -1 : 0;
        const std::string condition = text.substr(open, close - open);
        if (std::regex_search(condition, await))
            lines.push_back(1 + static_cast<int>(std::count(text.begin(),
                                                            text.begin() + it->position(0), '\n')));
    }
    return lines;
}

TEST(AwaitInConditionLint, FindsAwaitsInEveryKindOfConditionAndNothingElse)
{
    struct Case
    {
        const char* source;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"if (!co_await start())\n    throw Failed();", {1}},
        {"if (ok)\n  go();\nelse if (co_await\n    check(a, (b)))\n  stop();", {3}},
        {"while (!co_await probe(port)) {}\nfor (const auto& x : co_await list()) use(x);", {1, 2}},
        {"do {\n  step();\n} while (co_await more());", {3}},
        {"switch (co_await kind()) { case 1: break; }\nif constexpr (co_await x) {}", {1, 2}},
        {"for (int i = 0; i < n && co_await next(i); ++i) {}", {1}},
        // Not in a condition: awaited into a local, in a body, inside a call or a lambda.
        {"const bool ok = co_await start();\nif (!ok)\n  co_await stop();", {}},
        {"if (ready) { co_await go(); }\nrun([] { return check(co_await x); });", {}},
        {"verify(co_await a) ;\nnotif (co_await x);", {}},
        // Comments, strings, raw strings and character literals are not code.
        {"// if (co_await x)\n/* while (co_await y) */\nlog(\"if (co_await z)\");", {}},
        {"auto s = R\"(if (co_await x) \")\";\nchar q = '(';\nif (q == '\"') {}", {}},
        {"const int n = 1'000'000;\nif (n > 0 && co_await ready())\n  go();", {2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(awaitingConditions(c.source), c.lines) << c.source;
}

TEST(AwaitInConditionLint, NoSourceOfTheTreeAwaitsInACondition)
{
    const fs::path root = vellumora::testing::sourceDir();
    ASSERT_TRUE(fs::is_directory(root / "app")) << "no sources under " << root;
    std::vector<std::string> found;
    for (const char* dir :
         {"app", "base", "bench", "booklist", "core", "fuzz", "hub", "protocol", "tests"}) {
        if (!fs::exists(root / dir))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            for (const int line : awaitingConditions(text.str()))
                found.push_back(fs::relative(entry.path(), root).string() + ":" +
                                std::to_string(line));
        }
    }
    std::string list;
    for (const auto& place : found)
        list += "\n  " + place;
    EXPECT_TRUE(found.empty()) << "await into a named local, then test it:" << list;
}

} // namespace
