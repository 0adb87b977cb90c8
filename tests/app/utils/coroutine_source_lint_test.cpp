// Two shapes of coroutine code that g++ 12 compiles wrongly, kept out of every C++ source of the
// tree (so that a later edit cannot bring the fault back):
//
// An await inside the condition of an if, while, for or switch. g++ 12 lays out the frame of a
// coroutine that declares no local variable wrongly when one of its conditions awaits: the handle
// it hands to what it awaits points 8 bytes before its real frame, so the first resumption jumps
// through whatever lies there (switching the network on crashed that way). Await into a named
// local first, then test the local.
//
// A lambda that captures by value, built inside an awaited expression. When the coroutine really
// suspends there, g++ 12 destroys that lambda twice: a captured shared pointer gives its object
// back one time too many, and the heap is corrupted (building the statistics figures on the thread
// pool did that). Build the lambda into a named local, or in a plain function that returns the
// task. An aggregate built in braces there is destroyed twice too; the text alone cannot tell an
// aggregate from a class with constructors, so that shape is left to review.

#include "support/build_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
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

// The end of the awaited expression that starts at `from`: the `;` that closes it, or the bracket
// that closes what holds it (a condition, an argument list).
std::size_t awaitedExpressionEnd(const std::string& text, std::size_t from)
{
    int depth = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if ((c == ')' || c == ']' || c == '}') && --depth < 0)
            return i;
        else if (c == ';' && depth == 0)
            return i;
    }
    return text.size();
}

// Where the bracketed group opening at `open` closes (one past its closing bracket).
std::size_t groupEnd(const std::string& text, std::size_t open)
{
    const char opening = text[open];
    const char closing = opening == '[' ? ']' : opening == '(' ? ')' : '}';
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == opening)
            ++depth;
        else if (text[i] == closing && --depth == 0)
            return i + 1;
    }
    return text.size();
}

std::size_t skipSpace(const std::string& text, std::size_t i)
{
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

// Whether a lambda's capture list (the text between its brackets) copies something: anything but
// nothing, `this` and captures by reference.
bool capturesByValue(const std::string& captures)
{
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t i = 0; i <= captures.size(); ++i) {
        const char c = i < captures.size() ? captures[i] : ',';
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}')
            --depth;
        if (c != ',' || depth != 0)
            continue;
        const std::size_t first = skipSpace(captures, start);
        std::size_t last = i;
        while (last > first && std::isspace(static_cast<unsigned char>(captures[last - 1])))
            --last;
        const std::string capture = captures.substr(first, last - first);
        if (!capture.empty() && capture[0] != '&' && capture != "this")
            return true;
        start = i + 1;
    }
    return false;
}

// The lines of the awaits whose expression builds a lambda that captures by value (lambdas inside
// such a lambda's body are not part of the awaited expression).
std::vector<int> valueLambdasInAwaits(const std::string& source)
{
    std::vector<int> lines;
    const std::string text = masked(source);
    static const std::regex await(R"(\bco_(await|yield)\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), await);
         it != std::sregex_iterator(); ++it) {
        const auto from = static_cast<std::size_t>(it->position(0) + it->length(0));
        const std::size_t end = awaitedExpressionEnd(text, from);
        bool found = false;
        for (std::size_t i = from; i < end && !found; ++i) {
            if (text[i] != '[')
                continue;
            std::size_t before = i;
            while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1])))
                --before;
            const char previous = before > 0 ? text[before - 1] : ' ';
            // A subscript or an attribute, not a lambda.
            if (isWordChar(previous) || previous == ')' || previous == ']' || previous == '[' ||
                (i + 1 < text.size() && text[i + 1] == '['))
                continue;
            const std::size_t afterCaptures = groupEnd(text, i);
            std::size_t next = skipSpace(text, afterCaptures);
            if (next < text.size() && text[next] == '<')
                continue;
            if (next < text.size() && text[next] == '(')
                next = skipSpace(text, groupEnd(text, next));
            const auto bodyOpen = text.find('{', next);
            const std::string between =
                bodyOpen == std::string::npos ? "" : text.substr(next, bodyOpen - next);
            if (bodyOpen == std::string::npos || between.find_first_of(";()") != std::string::npos)
                continue;
            if (capturesByValue(text.substr(i + 1, afterCaptures - i - 2)))
                found = true;
            i = groupEnd(text, bodyOpen) - 1;
        }
        if (found)
            lines.push_back(1 + static_cast<int>(std::count(text.begin(),
                                                            text.begin() + it->position(0), '\n')));
    }
    return lines;
}

// Every C++ source of the tree, by its path below the checkout.
std::vector<std::pair<std::string, std::string>> treeSources()
{
    const fs::path root = vellumora::testing::sourceDir();
    std::vector<std::pair<std::string, std::string>> sources;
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
            sources.emplace_back(fs::relative(entry.path(), root).string(), text.str());
        }
    }
    return sources;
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

TEST(ValueLambdaInAwaitLint, FindsLambdasThatCopyInsideAnAwaitedExpressionAndNothingElse)
{
    struct Case
    {
        const char* source;
        std::vector<int> lines;
    };
    const Case cases[] = {
        // The statistics figures as they were built on the thread pool.
        {"auto shared = make();\nauto snapshot =\n    co_await runOffLoop<T>([shared, options] "
         "{\n        return build(*shared, options);\n    });",
         {3}},
        {"co_return co_await run([x = std::move(y)]() mutable { go(x); });", {1}},
        {"co_await f(a, [=] { g(); });\nco_await f([*this] { g(); });", {1, 2}},
        {"for (auto x : co_await list([n](int i) -> bool { return i < n; })) use(x);", {1}},
        // By reference, `this` or nothing: nothing is destroyed.
        {"co_await each([&](int n) { r.reserve(n); }, [&out](const B& b) { out.append(b); });", {}},
        {"co_await browse(type, [](const QString& e) { log(e); });\nco_await start([this] { go(); "
         "});",
         {}},
        // Built into a local first, or not in an awaited expression at all.
        {"auto work = [a, b] { return f(a, b); };\nco_await runOffLoop<T>(std::move(work));", {}},
        {"return runOffLoop<T>([bytes] { return parse(bytes); });", {}},
        // Subscripts, attributes, and lambdas inside the body of one that copies nothing.
        {"co_await items[index](arg);\nco_await table[key];\n[[maybe_unused]] auto v = co_await x;",
         {}},
        {"co_await f([&] { g([x] { h(x); }); });", {}},
        {"// co_await f([x] { g(x); });\nlog(\"co_await f([x] {})\");", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueLambdasInAwaits(c.source), c.lines) << c.source;
}

TEST(CoroutineSourceLint, NoSourceOfTheTreeHasAShapeThatGcc12Miscompiles)
{
    const auto sources = treeSources();
    ASSERT_FALSE(sources.empty()) << "no sources under " << vellumora::testing::sourceDir();
    std::string conditions;
    std::string lambdas;
    for (const auto& [path, text] : sources) {
        for (const int line : awaitingConditions(text))
            conditions += "\n  " + path + ":" + std::to_string(line);
        for (const int line : valueLambdasInAwaits(text))
            lambdas += "\n  " + path + ":" + std::to_string(line);
    }
    EXPECT_TRUE(conditions.empty()) << "await into a named local, then test it:" << conditions;
    EXPECT_TRUE(lambdas.empty()) << "build the lambda into a named local before awaiting:"
                                 << lambdas;
}

} // namespace
