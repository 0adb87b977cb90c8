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
//
// And one way a coroutine of an object outlives it: a member coroutine of a page, sheet or model
// resumes after its object was destroyed (the page closed during the wait) and touches a member.
// After an await, each statement on the way on is checked until one tests the guard
// (`QPointer self(this)`, or the name such a pointer has) or the coroutine returns; members are
// what the text shows of them (`name_`, `this`, `emit`). Objects that live as long as the
// application are listed with the reason.

#include "support/build_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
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

std::size_t skipSpace(const std::string& text, std::size_t i)
{
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

bool keywordAt(const std::string& text, std::size_t i, const char* word)
{
    const std::size_t n = std::char_traits<char>::length(word);
    return text.compare(i, n, word) == 0 && (i == 0 || !isWordChar(text[i - 1])) &&
           (i + n >= text.size() || !isWordChar(text[i + n]));
}

// The position after the bracket that closes the one at `open`.
std::size_t pastClose(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        depth += (text[i] == '(' || text[i] == '[' || text[i] == '{')   ? 1
                 : (text[i] == ')' || text[i] == ']' || text[i] == '}') ? -1
                                                                        : 0;
        if (depth == 0)
            return i + 1;
    }
    return text.size();
}

// The position after the statement that begins at `i` (a block, an if with its else branches, a
// loop, a try with its handlers, or a plain statement up to its `;`).
std::size_t statementEnd(const std::string& text, std::size_t i)
{
    i = skipSpace(text, i);
    if (i >= text.size())
        return i;
    if (text[i] == '{')
        return pastClose(text, i);
    for (const char* head : {"if", "while", "for", "switch"}) {
        if (!keywordAt(text, i, head))
            continue;
        const std::size_t open = text.find('(', i);
        const std::size_t end = statementEnd(text, pastClose(text, open));
        const std::size_t next = skipSpace(text, end);
        if (head == std::string("if") && keywordAt(text, next, "else"))
            return statementEnd(text, next + 4);
        return end;
    }
    if (keywordAt(text, i, "try")) {
        std::size_t end = statementEnd(text, i + 3);
        for (std::size_t next = skipSpace(text, end); keywordAt(text, next, "catch");
             next = skipSpace(text, end))
            end = statementEnd(text, pastClose(text, text.find('(', next)));
        return end;
    }
    for (int depth = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ';' && depth == 0)
            return i + 1;
        depth += (c == '(' || c == '[' || c == '{')   ? 1
                 : (c == ')' || c == ']' || c == '}') ? -1
                                                      : 0;
        if (depth < 0)
            return i;
    }
    return i;
}

// The statements that run after the one ending at `from`, to the end of `text` (a function's
// body without its braces): on through the enclosing blocks, past the else branches and the
// handlers that belong to the finished part.
std::vector<std::string> statementsAfter(const std::string& text, std::size_t from)
{
    std::vector<std::string> statements;
    std::size_t i = from;
    while (true) {
        i = skipSpace(text, i);
        if (i >= text.size())
            break;
        if (keywordAt(text, i, "else")) {
            i = statementEnd(text, i + 4);
        } else if (keywordAt(text, i, "catch")) {
            i = statementEnd(text, pastClose(text, text.find('(', i)));
        } else if (text[i] == '}') {
            ++i;
        } else {
            const std::size_t end = statementEnd(text, i);
            if (end <= i)
                break;
            statements.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    return statements;
}

// A place where a member coroutine touches its object after an await without testing its guard.
struct UnguardedUse
{
    std::string className;
    int line;

    bool operator==(const UnguardedUse&) const = default;
};

std::vector<UnguardedUse> unguardedMemberUses(const std::string& source)
{
    std::vector<UnguardedUse> found;
    const std::string text = masked(source);
    if (text.find("co_await") == std::string::npos)
        return found;
    static const std::regex definition(R"(QCoro::Task<[^;{}()]*>\s+(\w+)::(~?\w+)\s*\()");
    static const std::regex guardName(R"(QPointer\s*(?:<[\w:]+>)?\s*(\w+)\s*[({=]\s*\{?\s*this\b)");
    static const std::regex member(R"((^|[^\w.>:])([A-Za-z]\w*_)\b(?!\s*::)|\bthis\b|\bemit\b)");
    static const std::regex ends(R"(^\s*(co_return|throw|break|continue)\b)");
    static const std::regex returning(R"(\b(co_return|throw)\s*$)");
    static const std::regex intoMember(
        R"((^|[^\w.>:])[A-Za-z]\w*_(\s*\[[^\]]*\]|\s*\.\s*\w+)*\s*[-+*/|&]?=\s*$)");
    static const std::regex await(R"(\bco_await\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), definition);
         it != std::sregex_iterator(); ++it) {
        const auto start = static_cast<std::size_t>(it->position(0));
        if (start > 0 && text[start - 1] != '\n')
            continue;
        const std::size_t params = start + static_cast<std::size_t>(it->length(0)) - 1;
        const std::size_t open = text.find('{', pastClose(text, params));
        const std::size_t close = pastClose(text, open);
        const std::string body = text.substr(open + 1, close - open - 2);
        std::set<std::string> guards{"self"};
        for (auto g = std::sregex_iterator(body.begin(), body.end(), guardName);
             g != std::sregex_iterator(); ++g)
            guards.insert((*g)[1]);
        std::string alternatives;
        for (const auto& g : guards)
            alternatives += (alternatives.empty() ? "" : "|") + g;
        const std::regex guard("\\b(" + alternatives + ")\\b");
        for (auto a = std::sregex_iterator(body.begin(), body.end(), await);
             a != std::sregex_iterator(); ++a) {
            const auto at = static_cast<std::size_t>(a->position(0));
            const auto [begin, end] = awaitingStatement(body, at);
            const std::string before = body.substr(begin, at - begin);
            if (std::regex_search(before, returning))
                continue;
            const auto line = static_cast<int>(lineOf(text, open + 1 + at));
            // What the statement does with the value once resumed (`done_ = co_await …`).
            if (std::regex_search(before, intoMember)) {
                found.push_back({(*it)[1], line});
                continue;
            }
            for (const std::string& statement : statementsAfter(body, end + 1)) {
                // Within a statement, what comes before its first test of the guard.
                std::smatch tested;
                const bool guarded = std::regex_search(statement, tested, guard);
                const std::string unguarded =
                    guarded ? statement.substr(0, static_cast<std::size_t>(tested.position(0)))
                            : statement;
                if (std::regex_search(unguarded, member)) {
                    found.push_back({(*it)[1], line});
                    break;
                }
                if (guarded || std::regex_search(statement, ends))
                    break;
            }
        }
    }
    return found;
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

TEST(UnguardedMemberUseLint, FindsMembersTouchedAfterAnAwaitBeforeTheGuard)
{
    struct Case
    {
        const char* source;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"QCoro::Task<void> Page::load()\n{\n    co_await a();\n    count_ = 1;\n}", {3}},
        {"QCoro::Task<void> Page::load()\n{\n    const int n = co_await a();\n    log(n);\n"
         "    emit changed();\n}",
         {3}},
        {"QCoro::Task<void> Page::load()\n{\n    rows_ = co_await a();\n}", {3}},
        {"QCoro::Task<int> Page::load()\n{\n    co_await a();\n    co_return total_;\n}", {3}},
        // The guard tested first, under its own name too.
        {"QCoro::Task<void> Page::load()\n{\n    QPointer self(this);\n    co_await a();\n"
         "    if (!self)\n        co_return;\n    count_ = 1;\n}",
         {}},
        {"QCoro::Task<void> Page::load()\n{\n    QPointer<Page> alive = this;\n    co_await a();\n"
         "    if (!alive || done_)\n        co_return;\n}",
         {}},
        // Another branch, a handler, a case of its own or a return are not the way on.
        {"QCoro::Task<void> Page::run(bool c)\n{\n    if (c)\n        co_await a();\n"
         "    else\n        co_await deps_.b();\n}",
         {}},
        {"QCoro::Task<void> Page::run()\n{\n    QPointer self(this);\n    try {\n"
         "        co_await a();\n    } catch (...) {\n        log(\"no\");\n    }\n"
         "    if (!self)\n        co_return;\n    emit changed();\n}",
         {}},
        {"QCoro::Task<void> Page::run(int k)\n{\n    switch (k) {\n    case 1:\n"
         "        co_await a();\n        break;\n    case 2:\n        n_ = 2;\n    }\n}",
         {}},
        {"QCoro::Task<int> Page::run(bool c)\n{\n    if (c)\n        co_return co_await a();\n"
         "    co_return co_await b(deps_);\n}",
         {}},
        {"QCoro::Task<void> Page::run()\n{\n    if (hub_)\n        co_await hub_->a();\n}", {}},
        {"QCoro::Task<void> Page::run()\n{\n    QPointer self(this);\n    co_await a();\n"
         "    try {\n        co_await deps_.b();\n        if (self)\n            done();\n"
         "    } catch (...) {\n    }\n}",
         {4}},
        // Out of a try block, on to what follows the handlers.
        {"QCoro::Task<void> Page::run()\n{\n    try {\n        co_await a();\n"
         "    } catch (...) {\n    }\n    busy_ = false;\n}",
         {4}},
        // Locals, parameters and other objects' members are no members of this one.
        {"QCoro::Task<void> Page::run(Item item)\n{\n    const Api& api = deps_.api;\n"
         "    co_await api.a(item.id);\n    co_await api.b(other.count_, x->n_, Ns::v_);\n}",
         {}},
        // Free coroutines and comments are left alone.
        {"QCoro::Task<void> load(Page& p)\n{\n    co_await a();\n    p.count_ = 1;\n}", {}},
        {"QCoro::Task<void> Page::load()\n{\n    co_await a();\n    // count_ = 1;\n}", {}},
    };
    for (const auto& c : cases) {
        std::vector<int> lines;
        for (const UnguardedUse& use : unguardedMemberUses(c.source))
            lines.push_back(use.line);
        EXPECT_EQ(lines, c.lines) << c.source;
    }
}

// The objects the application root makes once and keeps to the end (or the process keeps): a
// wait of theirs ends before they go, as they go only after the event loop has stopped.
const std::map<std::string, const char*>& livesAsLongAsTheApplication()
{
    static const std::map<std::string, const char*> services = {
        {"ApiService", "made by the application state, kept to the end"},
        {"AppStartup", "lives in the start-up coroutine while its run is awaited"},
        {"AudiobookService", "owned by the audio state of the application"},
        {"AuthService", "a handle: its state is the process's"},
        {"BackupActions", "made by the application state, lives with the window"},
        {"BookRepositoryImpl", "made by the application state, kept to the end"},
        {"CityRepository", "the process's one instance, never destroyed"},
        {"CollectionExportService", "made inside the coroutine that awaits it"},
        {"CollectionImportService", "made inside the coroutine that awaits it"},
        {"CoverHeaderBlur", "a static instance"},
        {"HttpClient", "a handle: each request holds a copy of the shared client"},
        {"HubDirectoryProvider", "made by the application state, kept to the end"},
        {"LoginGate", "owned by the application root"},
        {"LoopbackConnections", "the process's one instance"},
        {"PlatformInitializer", "lives in the start-up coroutine while it is awaited"},
        {"RestoreService", "made by the application state, kept to the end"},
        {"SoakProbe", "a child of the application root (development builds)"},
        {"SyncService", "made by the application state, kept to the end"},
        {"ThemeProvider", "the settings, made by the application state, kept to the end"},
    };
    return services;
}

TEST(UnguardedMemberUseLint, NoPageOrModelTouchesItselfAfterAnUnguardedAwait)
{
    const fs::path root = vellumora::testing::sourceDir();
    std::vector<std::string> found;
    ASSERT_TRUE(fs::is_directory(root / "app")) << "no sources under " << root;
    for (const auto& entry : fs::recursive_directory_iterator(root / "app")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (const UnguardedUse& use : unguardedMemberUses(text.str()))
            if (!livesAsLongAsTheApplication().contains(use.className))
                found.push_back(fs::relative(entry.path(), root).string() + ":" +
                                std::to_string(use.line) + " (" + use.className + ")");
    }
    EXPECT_TRUE(found.empty()) << "test the guard (`QPointer self(this)`) after the await, or take "
                                  "what the rest needs before it:"
                               << listed(found);
}

} // namespace
