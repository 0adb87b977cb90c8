// Two ways g++ 12 miscompiles a coroutine, each kept out of every C++ source of the tree by a
// check over the sources (so code that changes later cannot bring the fault back):
//
// - An await inside the condition of an if, while, for or switch. g++ 12 lays out the frame of a
//   coroutine that declares no local variable wrongly when one of its conditions awaits: the
//   handle it hands to what it awaits points 8 bytes before its real frame, so the first
//   resumption jumps through whatever lies there (switching the network on crashed that way).
//   Await into a named local first, then test the local.
// - A lambda that copies what it captures, written inside a statement that awaits. g++ 12
//   destroys the captures of such a lambda once more than it made them: a shared pointer captured
//   that way freed the statistics' loaded lists while a worker still read them. Make the closure
//   in a plain function (or a named local) and await the task it gives; lambdas that capture only
//   references or `this` copy nothing that has a destructor. An aggregate built in braces inside
//   an awaiting statement is destroyed twice as well; the text alone cannot tell an aggregate from
//   a class with constructors, so that shape is left to review.

#include "support/build_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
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

std::size_t lineOf(const std::string& text, std::size_t pos)
{
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + pos, '\n'));
}

// The statement around the await at `pos`: back to the `;`, `{` or `}` before it and on to the
// `;` after it or the bracket that closes around it.
std::pair<std::size_t, std::size_t> awaitingStatement(const std::string& text, std::size_t pos)
{
    std::size_t begin = pos;
    for (int depth = 0; begin > 0; --begin) {
        const char c = text[begin - 1];
        if (depth <= 0 && (c == ';' || c == '{' || c == '}'))
            break;
        depth += (c == ')' || c == ']' || c == '}')   ? 1
                 : (c == '(' || c == '[' || c == '{') ? -1
                                                      : 0;
    }
    std::size_t end = pos;
    for (int depth = 0; end < text.size(); ++end) {
        const char c = text[end];
        if (depth == 0 && c == ';')
            break;
        depth += (c == '(' || c == '[' || c == '{')   ? 1
                 : (c == ')' || c == ']' || c == '}') ? -1
                                                      : 0;
        if (depth < 0)
            break;
    }
    return {begin, end};
}

// Whether a capture list (the text between the brackets) copies anything: every capture but `&`,
// `&name`, `&name = value` and `this` does.
bool copiesCaptures(const std::string& captures)
{
    std::vector<std::string> items(1);
    int depth = 0;
    for (const char c : captures) {
        depth += (c == '(' || c == '[' || c == '{')   ? 1
                 : (c == ')' || c == ']' || c == '}') ? -1
                                                      : 0;
        if (c == ',' && depth == 0)
            items.emplace_back();
        else
            items.back().push_back(c);
    }
    for (std::string item : items) {
        item.erase(0, item.find_first_not_of(" \t\n"));
        item.erase(item.find_last_not_of(" \t\n") + 1);
        if (!item.empty() && item[0] != '&' && item != "this")
            return true;
    }
    return false;
}

// The lines of the lambdas that copy their captures inside a statement that awaits.
std::vector<int> copyingLambdasInAwaits(const std::string& source)
{
    const std::string text = masked(source);
    static const std::regex await(R"(\bco_(await|yield)\b)");
    std::set<std::size_t> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), await);
         it != std::sregex_iterator(); ++it) {
        const auto [begin, end] =
            awaitingStatement(text, static_cast<std::size_t>(it->position(0)));
        for (std::size_t open = text.find('[', begin); open < end;
             open = text.find('[', open + 1)) {
            // A lambda's bracket follows an operator, a comma or an opening bracket; a subscript
            // or an attribute's inner bracket follows a name, a bracket or a parenthesis.
            std::size_t before = open;
            while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1])))
                --before;
            if (before > 0 && (isWordChar(text[before - 1]) || text[before - 1] == ')' ||
                               text[before - 1] == ']' || text[before - 1] == '['))
                continue;
            std::size_t close = open + 1;
            for (int depth = 1; close < text.size(); ++close) {
                depth += text[close] == '[' ? 1 : text[close] == ']' ? -1 : 0;
                if (depth == 0)
                    break;
            }
            std::size_t next = close + 1;
            while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])))
                ++next;
            const bool lambda =
                next < text.size() &&
                (text[next] == '(' || text[next] == '{' || text[next] == '<' ||
                 text.compare(next, 7, "mutable") == 0 || text.compare(next, 2, "->") == 0);
            if (lambda && copiesCaptures(text.substr(open + 1, close - open - 1)))
                found.insert(open);
        }
    }
    std::vector<int> lines;
    for (const std::size_t open : found)
        lines.push_back(static_cast<int>(lineOf(text, open)));
    return lines;
}

// A source and the lines a check reports in it.
struct LintCase
{
    const char* source;
    std::vector<int> lines;
};

// "path:line" of every place of the tree's C++ sources that `find` reports.
std::vector<std::string> placesInTree(std::vector<int> (*find)(const std::string&))
{
    const fs::path root = vellumora::testing::sourceDir();
    std::vector<std::string> places;
    if (!fs::is_directory(root / "app")) {
        ADD_FAILURE() << "no sources under " << root;
        return places;
    }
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
            for (const int line : find(text.str()))
                places.push_back(fs::relative(entry.path(), root).string() + ":" +
                                 std::to_string(line));
        }
    }
    return places;
}

std::string listed(const std::vector<std::string>& places)
{
    std::string list;
    for (const auto& place : places)
        list += "\n  " + place;
    return list;
}

TEST(AwaitInConditionLint, FindsAwaitsInEveryKindOfConditionAndNothingElse)
{
    const LintCase cases[] = {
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
    const std::vector<std::string> found = placesInTree(awaitingConditions);
    EXPECT_TRUE(found.empty()) << "await into a named local, then test it:" << listed(found);
}

TEST(CopyingLambdaInAwaitLint, FindsLambdasThatCopyTheirCapturesInAwaitingStatements)
{
    const LintCase cases[] = {
        {"auto s = co_await runOffLoop<int>([shared, options] { return 1; });", {1}},
        {"co_await run(\n    [data = std::move(data)]() mutable {\n        use(data);\n    });",
         {2}},
        {"co_return co_await f(std::function<void()>([=] { g(); }));", {1}},
        {"x = co_await f(a, [p, &q](int i) -> int { return i; });", {1}},
        {"co_await f([*this] { g(); });\nco_yield h([v] {});", {1, 2}},
        // References and `this` copy nothing with a destructor; no capture, nothing at all.
        {"co_await f([&heard](QString m) { heard << m; }, [this] { go(); }, [&] {});", {}},
        {"co_await f([] { return 1; });\nco_await g([&r = a] { r(); });", {}},
        // The closure made outside the awaiting statement.
        {"Task t = make([x] { return x; });\nco_await std::move(t);", {}},
        {"auto l = [x] { return x; };\nco_await f(l);", {}},
        {"if (ok) {\n  run([x] { });\n}\nco_await y;", {}},
        // An await inside a lambda's body is a statement of its own.
        {"runDetached([x]() -> Task<void> {\n  co_await go();\n}());", {}},
        // Subscripts, attributes, comments and strings are no lambdas.
        {"co_await items[index](a);\n[[maybe_unused]] int v = co_await q[i]{};", {}},
        {"// co_await f([x] {});\nlog(\"co_await f([x] {})\");", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(copyingLambdasInAwaits(c.source), c.lines) << c.source;
}

TEST(CopyingLambdaInAwaitLint, NoSourceOfTheTreeCopiesCapturesInAnAwait)
{
    const std::vector<std::string> found = placesInTree(copyingLambdasInAwaits);
    EXPECT_TRUE(found.empty()) << "make the closure in a plain function or a named local, then "
                                  "await the task:"
                               << listed(found);
}

} // namespace
