#include "core/store/sql/deferred_insert_triggers.h"

#include <SQLiteCpp/Statement.h>

#include <cctype>
#include <optional>
#include <set>

namespace vellumora::core::store {

namespace {

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Where `word` starts in `sql` at or after `from`, as a whole word outside quotes (any case);
// npos when it does not. A word ending in '.' (a row prefix) needs no boundary after it.
std::size_t findWord(const std::string& sql, const std::string& word, std::size_t from = 0)
{
    char quote = 0;
    for (std::size_t i = from; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            if (c == quote)
                quote = 0; // a doubled quote closes and opens again: the same state
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
            continue;
        }
        if (c == '[') {
            const auto close = sql.find(']', i);
            if (close == std::string::npos)
                return std::string::npos;
            i = close;
            continue;
        }
        if (i + word.size() > sql.size() || (i > 0 && isWordChar(sql[i - 1])))
            continue;
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(sql[i + k])) ==
                   std::tolower(static_cast<unsigned char>(word[k]));
        const std::size_t end = i + word.size();
        if (same && (word.back() == '.' || end == sql.size() || !isWordChar(sql[end])))
            return i;
    }
    return std::string::npos;
}

// As findWord, outside parentheses only (not inside a subquery or a call).
std::size_t findTopWord(const std::string& sql, const std::string& word, std::size_t from = 0)
{
    for (std::size_t at = findWord(sql, word, from); at != std::string::npos;
         at = findWord(sql, word, at + 1)) {
        int depth = 0;
        char quote = 0;
        for (std::size_t i = from; i < at; ++i) {
            const char c = sql[i];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '\'' || c == '"' || c == '`') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            }
        }
        if (depth == 0)
            return at;
    }
    return std::string::npos;
}

std::string quotedName(const std::string& name)
{
    std::string out = "\"";
    for (const char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// The words of `text` outside quotes, lower-cased (for the trigger's header).
std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (isWordChar(c)) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// `text` with each "NEW." outside quotes replaced by `prefix`.
std::string withRowPrefix(std::string text, const std::string& prefix)
{
    for (std::size_t at = findWord(text, "new."); at != std::string::npos;
         at = findWord(text, "new.", at + prefix.size()))
        text.replace(at, 4, prefix);
    return text;
}

struct ParsedBody
{
    std::string catchUp;
    std::string target; // the table a per-row body writes to
    bool perRow = false;
};

// The body of "CREATE TRIGGER <name> AFTER INSERT ON <table> [FOR EACH ROW] BEGIN <body>; END"
// restated for all rows above ?1; none when the trigger has another shape.
std::optional<ParsedBody> restate(const std::string& sql, const std::string& table)
{
    const std::size_t begin = findWord(sql, "begin");
    const std::size_t end = sql.rfind("END");
    if (begin == std::string::npos || end == std::string::npos || end < begin ||
        trimmed(sql.substr(end + 3)) != "")
        return std::nullopt;
    // create trigger <name> after insert on <table> [for each row]
    const auto header = wordsOf(sql.substr(0, begin));
    std::size_t after = 2;
    while (after < header.size() && header[after] != "after" && header[after] != "before" &&
           header[after] != "instead")
        ++after;
    if (header.size() < 3 || header[0] != "create" || header[1] != "trigger" ||
        after + 4 > header.size() || header[after] != "after" || header[after + 1] != "insert" ||
        header[after + 2] != "on" || header[after + 3] != table)
        return std::nullopt;
    const std::vector<std::string> rest(header.begin() + std::ptrdiff_t(after + 4), header.end());
    if (!rest.empty() && rest != std::vector<std::string>{"for", "each", "row"})
        return std::nullopt;

    std::string body = trimmed(sql.substr(begin + 5, end - begin - 5));
    if (body.empty() || body.back() != ';')
        return std::nullopt;
    body = trimmed(body.substr(0, body.size() - 1));
    if (body.find(';') != std::string::npos || findWord(body, "old.") != std::string::npos)
        return std::nullopt;
    if (findWord(body, "new.") == std::string::npos)
        return ParsedBody{body, {}, false}; // does not read the row: once for all rows

    // INSERT INTO <target> (<columns>) VALUES (<values>), or
    // INSERT INTO <target> (<columns>) SELECT <values> FROM <sources> [WHERE <condition>]
    const auto words = wordsOf(body.substr(0, std::min(body.size(), body.find('('))));
    if (words.size() != 3 || words[0] != "insert" || words[1] != "into")
        return std::nullopt;
    const std::string quoted = quotedName(table);
    const std::string row = quoted + ".";
    const std::size_t values = findTopWord(body, "values");
    if (values != std::string::npos) {
        std::string rows = trimmed(body.substr(values + 6));
        if (rows.size() < 2 || rows.front() != '(' || rows.back() != ')')
            return std::nullopt;
        rows = rows.substr(1, rows.size() - 2);
        if (findWord(rows, "values") != std::string::npos ||
            findWord(rows, "select") != std::string::npos)
            return std::nullopt; // one row of plain values only
        return ParsedBody{body.substr(0, values) + "SELECT " + withRowPrefix(rows, row) + " FROM " +
                              quoted + " WHERE " + row + "rowid > ?1 ORDER BY " + row + "rowid",
                          words[2], true};
    }
    // A SELECT over other tables: for each new row its rows in the sources' order.
    const std::size_t select = findTopWord(body, "select");
    const std::size_t from =
        select == std::string::npos ? select : findTopWord(body, "from", select);
    if (from == std::string::npos)
        return std::nullopt;
    const std::size_t where = findTopWord(body, "where", from);
    for (const char* other : {"group", "order", "limit", "union", "join", "having", "window"})
        if (findTopWord(body, other, from) != std::string::npos)
            return std::nullopt;
    const std::string sources = trimmed(
        body.substr(from + 4, where == std::string::npos ? std::string::npos : where - from - 4));
    const std::string condition =
        where == std::string::npos ? std::string() : trimmed(body.substr(where + 5));
    const auto sourceWords = wordsOf(sources);
    // One source table, with or without its alias.
    if (sources.find(',') != std::string::npos || sourceWords.empty() || sourceWords.size() > 2)
        return std::nullopt;
    const std::string sourceRow = sourceWords.back() + ".";
    return ParsedBody{
        withRowPrefix(body.substr(0, from), row) + "FROM " + quoted + ", " + sources + " WHERE " +
            row + "rowid > ?1" +
            (condition.empty() ? std::string() : " AND (" + withRowPrefix(condition, row) + ")") +
            " ORDER BY " + row + "rowid, " + sourceRow + "rowid",
        words[2], true};
}

} // namespace

DeferredInsertTriggers::DeferredInsertTriggers(SQLite::Database& db, std::string table)
    : db_(db), table_(std::move(table))
{
    std::vector<Trigger> found;
    std::set<std::string> targets;
    SQLite::Statement query(db_, "SELECT name, sql FROM sqlite_schema WHERE type = 'trigger' "
                                 "AND tbl_name = ? ORDER BY rowid");
    query.bind(1, table_);
    while (query.executeStep()) {
        Trigger t{query.getColumn(0).getString(), query.getColumn(1).getString(), {}, false};
        // Only INSERT triggers matter; those of UPDATE and DELETE stay in place.
        const auto header =
            wordsOf(t.sql.substr(0, std::min(t.sql.size(), findWord(t.sql, "begin"))));
        bool onInsert = false;
        for (std::size_t i = 3; i + 1 < header.size() && header[i] != "on"; ++i)
            onInsert = onInsert || header[i] == "insert";
        if (!onInsert)
            continue;
        const auto body = restate(t.sql, table_);
        // Two restated triggers writing one table would interleave their rows differently.
        if (!body || (body->perRow && !targets.insert(body->target).second))
            return; // a trigger it cannot restate: every trigger fires as always
        t.catchUp = body->catchUp;
        t.perRow = body->perRow;
        found.push_back(std::move(t));
    }
    before_ = db_.execAndGet("SELECT ifnull(max(rowid), 0) FROM " + quotedName(table_)).getInt64();
    for (const auto& t : found)
        db_.exec("DROP TRIGGER " + quotedName(t.name));
    triggers_ = std::move(found);
}

void DeferredInsertTriggers::finish()
{
    if (triggers_.empty())
        return;
    const bool added =
        db_.execAndGet("SELECT ifnull(max(rowid), 0) FROM " + quotedName(table_)).getInt64() >
        before_;
    for (const auto& t : triggers_) {
        if (!added)
            break;
        SQLite::Statement catchUp(db_, t.catchUp);
        if (t.perRow)
            catchUp.bind(1, before_);
        catchUp.exec();
    }
    for (const auto& t : triggers_)
        db_.exec(t.sql);
    triggers_.clear();
}

} // namespace vellumora::core::store
