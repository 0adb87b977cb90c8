#include "core/store/sql/set_wise_triggers.h"

#include "core/store/sql/log_json.h"
#include "core/store/sql/sql_text.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cctype>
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

// The parentheses open at a point of SQL text, followed a character at a time outside quotes.
struct Nesting
{
    int depth = 0;
    char quote = 0;

    void take(char c)
    {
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
};

// As findWord, outside parentheses only (not inside a subquery or a call).
std::size_t findTopWord(const std::string& sql, const std::string& word, std::size_t from = 0)
{
    for (std::size_t at = findWord(sql, word, from); at != std::string::npos;
         at = findWord(sql, word, at + 1)) {
        Nesting nesting;
        for (std::size_t i = from; i < at; ++i)
            nesting.take(sql[i]);
        if (nesting.depth == 0)
            return at;
    }
    return std::string::npos;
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

// `text` with each `rowWord` ("new." or "old.") outside quotes replaced by `prefix`.
std::string withRowPrefix(std::string text, const std::string& rowWord, const std::string& prefix)
{
    for (std::size_t at = findWord(text, rowWord); at != std::string::npos;
         at = findWord(text, rowWord, at + prefix.size()))
        text.replace(at, rowWord.size(), prefix);
    return text;
}

struct RestatedBody
{
    std::string head;
    std::string tail;
    std::string target; // the table a per-row body writes to
    bool perRow = false;
};

const char* eventWord(RowEvent event)
{
    return event == RowEvent::Insert ? "insert" : "delete";
}

// The body of "CREATE TRIGGER <name> AFTER <event> ON <table> [FOR EACH ROW] BEGIN <body>; END"
// restated for a set of the table's rows; none when the trigger has another shape.
std::optional<RestatedBody> restate(const std::string& sql, const std::string& table,
                                    RowEvent event)
{
    const std::string rowWord = event == RowEvent::Insert ? "new." : "old.";
    const std::string otherRowWord = event == RowEvent::Insert ? "old." : "new.";
    const std::size_t begin = findWord(sql, "begin");
    const std::size_t end = sql.rfind("END");
    if (begin == std::string::npos || end == std::string::npos || end < begin ||
        trimmed(sql.substr(end + 3)) != "")
        return std::nullopt;
    // create trigger <name> after <event> on <table> [for each row]
    const auto header = wordsOf(sql.substr(0, begin));
    std::size_t after = 2;
    while (after < header.size() && header[after] != "after" && header[after] != "before" &&
           header[after] != "instead")
        ++after;
    if (header.size() < 3 || header[0] != "create" || header[1] != "trigger" ||
        after + 4 > header.size() || header[after] != "after" ||
        header[after + 1] != eventWord(event) || header[after + 2] != "on" ||
        header[after + 3] != table)
        return std::nullopt;
    const std::vector<std::string> rest(header.begin() + std::ptrdiff_t(after + 4), header.end());
    if (!rest.empty() && rest != std::vector<std::string>{"for", "each", "row"})
        return std::nullopt;

    std::string body = trimmed(sql.substr(begin + 5, end - begin - 5));
    if (body.empty() || body.back() != ';')
        return std::nullopt;
    body = trimmed(body.substr(0, body.size() - 1));
    if (body.find(';') != std::string::npos || findWord(body, otherRowWord) != std::string::npos)
        return std::nullopt;
    if (findWord(body, rowWord) == std::string::npos)
        return RestatedBody{body, {}, {}, false}; // does not read the row: once for all rows

    // INSERT INTO <target> (<columns>) VALUES (<values>), or
    // INSERT INTO <target> (<columns>) SELECT <values> FROM <sources> [WHERE <condition>]
    const auto words = wordsOf(body.substr(0, std::min(body.size(), body.find('('))));
    if (words.size() != 3 || words[0] != "insert" || words[1] != "into")
        return std::nullopt;
    const std::string quoted = quotedIdentifier(table);
    const std::string row = quoted + ".";
    const std::size_t values = findTopWord(body, "values");
    if (values != std::string::npos) {
        std::string rows = trimmed(body.substr(values + 6));
        if (rows.size() < 2 || rows.front() != '(' || rows.back() != ')')
            return std::nullopt;
        rows = rows.substr(1, rows.size() - 2);
        // One row of values; a value may read another row (a scalar subquery in parentheses,
        // such as the identity of the row a reference names), which then reads it as it is
        // when the restated statement runs.
        if (findWord(rows, "values") != std::string::npos ||
            findTopWord(rows, "select") != std::string::npos)
            return std::nullopt;
        return RestatedBody{body.substr(0, values) + "SELECT " + withRowPrefix(rows, rowWord, row) +
                                " FROM " + quoted,
                            " ORDER BY " + row + "rowid", words[2], true};
    }
    // A SELECT over other tables: for each row its rows in the sources' order.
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
    return RestatedBody{
        withRowPrefix(body.substr(0, from), rowWord, row) + "FROM " + quoted + ", " + sources,
        (condition.empty() ? std::string()
                           : " AND (" + withRowPrefix(condition, rowWord, row) + ")") +
            " ORDER BY " + row + "rowid, " + sourceRow + "rowid",
        words[2], true};
}

// `sql` with each call of json_object made to kLogJsonObject, which writes the same text faster.
std::string withLogJsonObject(std::string sql)
{
    const std::string name = "json_object";
    for (std::size_t at = findWord(sql, name); at != std::string::npos;
         at = findWord(sql, name, at + 1)) {
        std::size_t next = at + name.size();
        while (next < sql.size() && std::isspace(static_cast<unsigned char>(sql[next])))
            ++next;
        if (next < sql.size() && sql[next] == '(')
            sql.replace(at, name.size(), kLogJsonObject);
    }
    return sql;
}

// The columns of `table` whose default is the time of the statement ('now' or CURRENT_...), with
// that default.
std::vector<std::pair<std::string, std::string>> timeDefaultsOf(SQLite::Database& db,
                                                                const std::string& table)
{
    std::vector<std::pair<std::string, std::string>> found;
    SQLite::Statement query(db, "SELECT name, dflt_value FROM pragma_table_info(?) WHERE "
                                "dflt_value IS NOT NULL ORDER BY cid");
    query.bind(1, table);
    while (query.executeStep()) {
        const std::string value = query.getColumn(1).getString();
        if (findWord(value, "current_timestamp") != std::string::npos ||
            findWord(value, "current_time") != std::string::npos ||
            findWord(value, "current_date") != std::string::npos ||
            value.find("'now'") != std::string::npos)
            found.emplace_back(query.getColumn(0).getString(), value);
    }
    return found;
}

// A restated INSERT ... SELECT with the target's columns that default to the time of the
// statement given that time once for all rows: SQLite works a default out again for every row
// (half the cost of a journal row), and 'now' is the same throughout one statement, so each row
// gets the same value as before. The head as it is when it names no columns or names them all.
std::string withTimeDefaults(SQLite::Database& db, const std::string& head,
                             const std::string& target)
{
    const std::size_t select = findTopWord(head, "select");
    const std::size_t open = head.find('(');
    if (select == std::string::npos || open == std::string::npos || open > select)
        return head;
    const std::size_t close = head.find(')', open);
    const std::size_t from = findTopWord(head, "from", select);
    if (close == std::string::npos || close > select || from == std::string::npos)
        return head;
    const auto named = wordsOf(head.substr(open + 1, close - open - 1));
    std::string columns;
    std::string values;
    for (const auto& [column, value] : timeDefaultsOf(db, target)) {
        const auto words = wordsOf(column);
        if (words.size() != 1 || std::find(named.begin(), named.end(), words[0]) != named.end())
            continue;
        columns += ", " + quotedIdentifier(column);
        values += ", (SELECT " + value + ")";
    }
    if (columns.empty())
        return head;
    std::size_t valuesEnd = from;
    while (valuesEnd > select && std::isspace(static_cast<unsigned char>(head[valuesEnd - 1])))
        --valuesEnd;
    return head.substr(0, close) + columns + head.substr(close, valuesEnd - close) + values + " " +
           head.substr(from);
}

bool withoutRowid(SQLite::Database& db, const std::string& table)
{
    SQLite::Statement query(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?");
    query.bind(1, table);
    return query.executeStep() &&
           findWord(query.getColumn(0).getString(), "without") != std::string::npos;
}

} // namespace

std::optional<std::pair<std::size_t, std::size_t>> logPayloadCall(const std::string& sql)
{
    const std::string name = kLogJsonObject;
    const std::size_t at = findWord(sql, name);
    if (at == std::string::npos || findWord(sql, name, at + 1) != std::string::npos)
        return std::nullopt;
    std::size_t i = at + name.size();
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])))
        ++i;
    if (i == sql.size() || sql[i] != '(')
        return std::nullopt;
    Nesting nesting;
    for (; i < sql.size(); ++i) {
        nesting.take(sql[i]);
        if (sql[i] == ')' && !nesting.quote && nesting.depth == 0)
            return std::make_pair(at, i + 1);
    }
    return std::nullopt;
}

std::string SetWiseTrigger::statementFor(const std::string& condition) const
{
    if (!perRow)
        return head;
    return head + " WHERE (" + condition + ")" + tail;
}

std::optional<std::vector<SetWiseTrigger>> setWiseTriggers(SQLite::Database& db,
                                                           const std::string& table, RowEvent event)
{
    std::vector<SetWiseTrigger> found;
    std::set<std::string> targets;
    const bool fastJson = hasLogJsonObject(db.getHandle());
    SQLite::Statement query(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'trigger' "
                                "AND tbl_name = ? ORDER BY rowid");
    query.bind(1, table);
    while (query.executeStep()) {
        SetWiseTrigger t;
        t.name = query.getColumn(0).getString();
        t.sql = query.getColumn(1).getString();
        // Only the triggers of this event matter; the others stay in place.
        const auto header =
            wordsOf(t.sql.substr(0, std::min(t.sql.size(), findWord(t.sql, "begin"))));
        bool onEvent = false;
        for (std::size_t i = 3; i + 1 < header.size() && header[i] != "on"; ++i)
            onEvent = onEvent || header[i] == eventWord(event);
        if (!onEvent)
            continue;
        auto body = restate(t.sql, table, event);
        if (!body || (body->perRow && !targets.insert(body->target).second))
            return std::nullopt;
        if (body->perRow)
            body->head = withTimeDefaults(db, body->head, body->target);
        t.head = fastJson ? withLogJsonObject(std::move(body->head)) : std::move(body->head);
        t.tail = std::move(body->tail);
        t.perRow = body->perRow;
        found.push_back(std::move(t));
    }
    // The new rows are told apart, and put in order, by their rowid.
    if (!found.empty() && withoutRowid(db, table))
        return std::nullopt;
    return found;
}

void deleteEveryRow(SQLite::Database& db, const std::string& table)
{
    const std::string quoted = quotedIdentifier(table);
    const auto triggers = setWiseTriggers(db, table, RowEvent::Delete);
    if (!triggers || triggers->empty()) {
        db.exec("DELETE FROM " + quoted);
        return;
    }
    if (!db.execAndGet("SELECT EXISTS (SELECT 1 FROM " + quoted + ")").getInt())
        return; // nothing to delete: no trigger would fire
    for (const auto& t : *triggers)
        db.exec(t.statementFor("1"));
    for (const auto& t : *triggers)
        db.exec("DROP TRIGGER " + quotedIdentifier(t.name));
    db.exec("DELETE FROM " + quoted);
    for (const auto& t : *triggers)
        db.exec(t.sql);
}

} // namespace vellumora::core::store
