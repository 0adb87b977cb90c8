/*
 * Reads reading lists and the category index from YAML under fixed limits. parseDocument() checks
 * the size and lets the parser feed TreeBuilder, which builds a tree of Node values and refuses
 * anchors, foreign tags, deep nesting and too many nodes while parsing. load() then checks the
 * text lengths and keeps the last outcome for its thread, so validate(), preview() and parse() on
 * the same text share one tree. The helpers below it turn nodes into list values, and failures
 * travel as ListFormatError. Curated lists are held to stricter forms than shared ones.
 */
#include "services/import_export/reading_list_reader.h"

#include "protocol/text_limits.h"

#include <QRegularExpression>
#include <QUuid>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vellumora {

namespace {

// One node of the document, its scalars typed by the core schema.
struct Node
{
    // The kind decides what a value may be used for: an unquoted 42 is an Int and is refused where
    // a text is required, although its characters are kept in `value`.
    enum class Kind { Null, Bool, Int, Float, Text, Sequence, Map };

    Kind kind = Kind::Null;
    std::string value; // as written, for scalars
    // A sequence's items; a map's keys and values, alternating, in file order.
    std::vector<Node> items;

    bool isText() const { return kind == Kind::Text; }
    bool isScalar() const { return kind != Kind::Sequence && kind != Kind::Map; }
    QString text() const { return QString::fromStdString(value); }

    // The value of the first entry whose key is the text `key`; none when absent.
    const Node* find(const char* key) const
    {
        // Meant for maps, whose keys sit at even positions with their value right behind; a
        // sequence would be misread as pairs. Of duplicate keys the first wins, and a key such as
        // an unquoted 1 is never found because it is no text.
        for (std::size_t i = 0; i + 1 < items.size(); i += 2)
            if (items[i].isText() && items[i].value == key)
                return &items[i + 1];
        return nullptr;
    }
};

// The shorthand !! expands to this prefix, so a value tagged !!int arrives with the prefix
// followed by "int".
const char* const kCoreTag = "tag:yaml.org,2002:";

bool matches(const std::string& value, const QRegularExpression& pattern)
{
    return pattern.match(QString::fromStdString(value)).hasMatch();
}

// YAML 1.2 core schema resolution of a plain scalar.
Node::Kind plainKind(const std::string& value)
{
    // Both patterns are anchored at both ends, so a value that merely starts like a number stays a
    // text: "2001-05-12" and a hyphenated ISBN are Text, while an ISBN of digits alone is an Int
    // unless it is quoted.
    static const QRegularExpression integer(
        QStringLiteral("^([-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+)$"));
    static const QRegularExpression real(QStringLiteral(
        "^([-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\\.(inf|Inf|INF)|"
        "\\.(nan|NaN|NAN))$"));
    // YAML 1.2 knows just these spellings for null and for the booleans. Words such as "no" or
    // "yes" remain texts, which lets "no" serve as a language code.
    if (value.empty() || value == "~" || value == "null" || value == "Null" || value == "NULL")
        return Node::Kind::Null;
    if (value == "true" || value == "True" || value == "TRUE" || value == "false" ||
        value == "False" || value == "FALSE")
        return Node::Kind::Bool;
    // Only these can start a number: most scalars skip the patterns.
    const char first = value.front();
    if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' ||
          first == '.'))
        return Node::Kind::Text;
    // Has to come before the pattern for reals, which matches whole numbers as well: tried the
    // other way round, "12" would become a Float.
    if (matches(value, integer))
        return Node::Kind::Int;
    if (matches(value, real))
        return Node::Kind::Float;
    return Node::Kind::Text;
}

// Builds the tree from the parser's events and refuses what the reader does not accept, as soon
// as it shows: the parser stops at the first anchor of an alias bomb.
class TreeBuilder : public YAML::EventHandler
{
public:
    Node root;
    bool seen = false;

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    // An empty value becomes a node of its own, so the key and value positions of the enclosing
    // map stay in step.
    void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override
    {
        refuseAnchor(anchor);
        add(Node{});
    }
    // An alias or a named anchor is refused whatever its id; 1 merely stands for "not the null
    // anchor". The exception is no YAML::Exception, so it passes the handler in parseDocument()
    // with its message unchanged.
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override { refuseAnchor(1); }
    void OnAnchor(const YAML::Mark&, const std::string&) override { refuseAnchor(1); }
    void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                  const std::string& value) override
    {
        refuseAnchor(anchor);
        Node node;
        node.value = value;
        node.kind = scalarKind(tag, value);
        add(std::move(node));
    }
    void OnSequenceStart(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        open(tag, anchor, Node::Kind::Sequence, "seq");
    }
    // The node itself stays in the tree; just its place as the receiver of new nodes ends, and its
    // parent receives again.
    void OnSequenceEnd() override { open_.pop_back(); }
    void OnMapStart(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override
    {
        open(tag, anchor, Node::Kind::Map, "map");
    }
    void OnMapEnd() override { open_.pop_back(); }

private:
    static void refuseAnchor(YAML::anchor_t anchor)
    {
        if (anchor != YAML::NullAnchor)
            throw ListFormatError(
                QStringLiteral("Anchors and aliases are not accepted in a reading list"));
    }
    [[noreturn]] static void refuseTag(const std::string& tag)
    {
        throw ListFormatError(QStringLiteral("The tag ") + QString::fromStdString(tag) +
                              QStringLiteral(" is not accepted in a reading list"));
    }
    // The parser marks an untagged plain scalar with "?" and a quoted one with "!", so 42 is an
    // Int and "42" in quotes a Text. An explicit core tag has to agree with the value: !!str 42 is
    // a Text, !!int abc is refused, and so is a core type not named here, such as !!timestamp.
    static Node::Kind scalarKind(const std::string& tag, const std::string& value)
    {
        if (tag == "?")
            return plainKind(value);
        if (tag == "!" || tag.empty())
            return Node::Kind::Text;
        if (tag.rfind(kCoreTag, 0) != 0)
            refuseTag(tag);
        const std::string type = tag.substr(std::char_traits<char>::length(kCoreTag));
        if (type == "str")
            return Node::Kind::Text;
        const Node::Kind resolved = plainKind(value);
        const bool fits =
            (type == "int" && resolved == Node::Kind::Int) ||
            (type == "float" && (resolved == Node::Kind::Float || resolved == Node::Kind::Int)) ||
            (type == "bool" && resolved == Node::Kind::Bool) ||
            (type == "null" && resolved == Node::Kind::Null);
        if (!fits)
            refuseTag(tag);
        // The tag wins over the spelling: !!float 3 resolves to an Int but is stored as a Float.
        return type == "float" ? Node::Kind::Float : resolved;
    }

    void count()
    {
        // Keys, values and containers count alike. Exactly kMaxNodes nodes are accepted, and the
        // next one stops the parser before it is stored.
        if (++nodes_ > ReadingListReader::kMaxNodes)
            throw ListFormatError(QStringLiteral("The list holds more than %1 values")
                                      .arg(ReadingListReader::kMaxNodes));
    }
    void add(Node node)
    {
        count();
        // With nothing open the node is the document's root. Otherwise it is appended to the
        // innermost container, and since the parser reports a key and then its value, a map's
        // items alternate without further bookkeeping.
        if (open_.empty()) {
            root = std::move(node);
            seen = true;
            return;
        }
        open_.back()->items.push_back(std::move(node));
    }
    void open(const std::string& tag, YAML::anchor_t anchor, Node::Kind kind, const char* type)
    {
        refuseAnchor(anchor);
        if (!(tag.empty() || tag == "?" || tag == "!" || tag == kCoreTag + std::string(type)))
            refuseTag(tag);
        // Checked before the node is added, so at most kMaxDepth containers are open at once. That
        // also bounds the recursion of checkTextsWithin() and render(), which descend one call per
        // level.
        if (static_cast<int>(open_.size()) >= ReadingListReader::kMaxDepth)
            throw ListFormatError(QStringLiteral("The list is nested more than %1 levels deep")
                                      .arg(ReadingListReader::kMaxDepth));
        Node node;
        node.kind = kind;
        // Has to precede the push: the address kept must be that of the node stored in the tree,
        // not of this local one.
        add(std::move(node));
        // Only the innermost open node grows, so this address stays valid while it is open.
        open_.push_back(open_.empty() ? &root : &open_.back()->items.back());
    }

    // The containers still open, outermost first; the last one receives the next node. The
    // pointers lead into `root`, so the tree must not be moved while parsing.
    std::vector<Node*> open_;
    int nodes_ = 0;
};

// The first document of the text; a text without one is a null node.
Node parseDocument(const QString& text)
{
    // The limit applies to UTF-8 bytes, not characters, and a byte order mark is counted before it
    // is removed below.
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > ReadingListReader::kMaxBytes)
        throw ListFormatError(QStringLiteral("The list is larger than 1 MiB"));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    std::istringstream in(bytes.toStdString());
    TreeBuilder builder;
    try {
        YAML::Parser parser(in);
        // Reads one document; any that follow are ignored. For a text without a document the
        // builder sees no node, and the null node returned is later refused as no map.
        parser.HandleNextDocument(builder);
    } catch (const YAML::Exception& e) {
        QString where;
        if (!e.mark.is_null())
            where =
                QStringLiteral("line %1, column %2: ").arg(e.mark.line + 1).arg(e.mark.column + 1);
        throw ListFormatError(QStringLiteral("YAML parsing error: ") + where +
                              QString::fromStdString(e.msg));
    }
    return builder.seen ? std::move(builder.root) : Node{};
}

// A list's texts are kept to the limits the core stores texts to, so that no preview lays out a
// text the import would be refused, and a megabyte title is refused at once: long texts for the
// descriptions and notes, the plain limit for everything else (keys included).
std::size_t textLimitOf(const std::string& key)
{
    using Limits = protocol::StoredTextLimits;
    return key == "description" || key == "note" || key == "notes" ? Limits::kMaxLongTextBytes
                                                                   : Limits::kMaxTextBytes;
}

// Walks the whole subtree and measures UTF-8 bytes, so "é" counts as two. Keys inside maps get the
// plain limit and values inherit the given one: in a description of the form {"fr": text}, "fr" is
// held to the plain limit and the text to the long one.
void checkTextsWithin(const Node& node, std::size_t limit, const QString& what)
{
    if (node.isScalar()) {
        if (node.value.size() > limit)
            throw ListFormatError(
                QStringLiteral("%1 is longer than %2 bytes").arg(what).arg(limit));
        return;
    }
    const bool map = node.kind == Node::Kind::Map;
    for (std::size_t i = 0; i < node.items.size(); ++i)
        checkTextsWithin(node.items[i],
                         map && i % 2 == 0 ? protocol::StoredTextLimits::kMaxTextBytes : limit,
                         what);
}

// Each value is held to the limit of the key it stands under: a list's own keys, or a book's.
void checkTextLimits(const Node& root)
{
    // A root that is no map is refused later by the callers; its texts are measured here all the
    // same.
    if (root.kind != Node::Kind::Map)
        return checkTextsWithin(root, protocol::StoredTextLimits::kMaxTextBytes,
                                QStringLiteral("A text of the list"));
    for (std::size_t i = 0; i + 1 < root.items.size(); i += 2) {
        const Node& key = root.items[i];
        const Node& value = root.items[i + 1];
        checkTextsWithin(key, protocol::StoredTextLimits::kMaxTextBytes,
                         QStringLiteral("A key of the list"));
        // A sequence under "books" is taken apart so that a book's note may be long while its
        // title or publisher may not. Under any other form "books" is measured like the other keys
        // below.
        if (key.isText() && key.value == "books" && value.kind == Node::Kind::Sequence) {
            for (const Node& book : value.items) {
                if (book.kind != Node::Kind::Map) {
                    checkTextsWithin(book, protocol::StoredTextLimits::kMaxTextBytes,
                                     QStringLiteral("A book's ISBN"));
                    continue;
                }
                for (std::size_t j = 0; j + 1 < book.items.size(); j += 2)
                    checkTextsWithin(book.items[j + 1], textLimitOf(book.items[j].value),
                                     QStringLiteral("A book's ") + book.items[j].text());
            }
            continue;
        }
        checkTextsWithin(value, textLimitOf(key.value), QStringLiteral("The list's ") + key.text());
    }
}

// The document of the text, read once for the validation, the preview and the import of the same
// text: the last one read is kept (per thread), with its failure.
std::shared_ptr<const Node> load(const QString& text)
{
    // Once a load has finished, exactly one of root and error is set. Both are empty before the
    // first load and while one is running.
    struct Last
    {
        QString text;
        std::shared_ptr<const Node> root;
        std::optional<QString> error;
    };
    thread_local Last last;
    // The whole text is compared. Requiring a root or an error as well keeps an unfinished entry
    // from being taken for a result, for instance after a failure that is no ListFormatError.
    if ((last.root || last.error) && last.text == text) {
        if (last.error)
            throw ListFormatError(*last.error);
        // The caller shares ownership, so its tree survives when another text replaces the kept
        // one.
        return last.root;
    }
    last = Last{text, nullptr, std::nullopt};
    try {
        // Kept in a local until the text limits have been checked, so a tree that fails them is
        // never handed out by a later call.
        auto root = std::make_shared<const Node>(parseDocument(text));
        checkTextLimits(*root);
        last.root = std::move(root);
    } catch (const ListFormatError& e) {
        last.error = e.message();
        throw;
    }
    return last.root;
}

// A short rendering of a value for messages.
QString render(const Node& node)
{
    QString out;
    switch (node.kind) {
    case Node::Kind::Sequence:
    case Node::Kind::Map: {
        const bool map = node.kind == Node::Kind::Map;
        out = map ? QStringLiteral("{") : QStringLiteral("[");
        // Stops adding items once the text has reached 200 characters, so a huge value is not
        // rendered in full just to be cut below. An entry with the number 42 as isbn reads {isbn:
        // 42}.
        for (std::size_t i = 0; i < node.items.size() && out.size() < 200; ++i) {
            if (i > 0)
                out += map && i % 2 == 1 ? QStringLiteral(": ") : QStringLiteral(", ");
            out += render(node.items[i]);
        }
        out += map ? QStringLiteral("}") : QStringLiteral("]");
        break;
    }
    // Spelled out because a null node may carry no characters of its own.
    case Node::Kind::Null:
        out = QStringLiteral("null");
        break;
    default:
        out = node.text();
    }
    if (out.size() > 200)
        out = out.left(200) + QStringLiteral("…");
    return out;
}

// Does not return, so callers go on using the checked pointer or value after it without another
// branch. A typical message is "Invalid authors: it must be a list".
[[noreturn]] void wrongForm(const char* key, const char* form)
{
    throw ListFormatError(QStringLiteral("Invalid %1: it must be %2")
                              .arg(QString::fromLatin1(key), QString::fromLatin1(form)));
}

// Treats a key with an empty or null value like a missing key. Fields for which null is a wrong
// form are looked up with find() instead.
const Node* present(const Node& map, const char* key)
{
    const Node* value = map.find(key);
    return value && value->kind != Node::Kind::Null ? value : nullptr;
}

std::optional<QString> optionalText(const Node& map, const char* key)
{
    const Node* value = present(map, key);
    if (!value)
        return std::nullopt;
    // Numbers and booleans are refused, not converted: published_date: 2001 fails, while "2001" in
    // quotes or 2001-05-12 passes.
    if (!value->isText())
        wrongForm(key, "a text");
    return value->text();
}

// A map of texts to texts, in file order.
LanguageMap languageMap(const Node& node, const char* key)
{
    // The node must be a map. One pair that is not text to text refuses the whole map, a language
    // code with an empty value included. Duplicate codes are all kept, and lookups take the first.
    LanguageMap out;
    for (std::size_t i = 0; i + 1 < node.items.size(); i += 2) {
        if (!node.items[i].isText() || !node.items[i + 1].isText())
            wrongForm(key, "a map of language codes to texts");
        out.append({node.items[i].text(), node.items[i + 1].text()});
    }
    return out;
}

// Each item of a list of scalars as text.
QStringList scalarTexts(const Node& list, const char* key)
{
    QStringList out;
    // Numbers and booleans are taken as written and nulls are dropped: [sci-fi, 1984, ~] gives
    // "sci-fi" and "1984". A nested list or map is refused.
    for (const Node& item : list.items) {
        if (!item.isScalar())
            wrongForm(key, "a list of texts");
        if (item.kind != Node::Kind::Null)
            out.append(item.text());
    }
    return out;
}

CuratedBook bookFromYaml(const Node& entry)
{
    CuratedBook book;
    // The short form of an entry. An unquoted ISBN of digits alone is an Int and falls through to
    // the refusal below, so that a leading zero or an X is never a matter of number parsing.
    if (entry.isText()) {
        book.isbn = entry.text();
        return book;
    }
    if (entry.kind != Node::Kind::Map)
        throw ListFormatError(QStringLiteral("Invalid book format: ") + render(entry));
    // Looked up with find(), so a null isbn is refused like a missing one. The optional fields
    // below treat null as absent but raise for any other wrong form.
    const Node* isbn = entry.find("isbn");
    if (!isbn || !isbn->isText())
        throw ListFormatError(QStringLiteral("Invalid book format: the isbn must be a text in ") +
                              render(entry));
    book.isbn = isbn->text();
    book.note = optionalText(entry, "note");
    book.publisher = optionalText(entry, "publisher");
    book.publishedDate = optionalText(entry, "published_date");
    book.description = optionalText(entry, "description");
    book.coverUrl = optionalText(entry, "cover_url");
    if (const Node* editions = present(entry, "alt_editions")) {
        if (editions->kind != Node::Kind::Map)
            wrongForm("alt_editions", "a map of language codes to ISBN texts");
        book.altEditions = languageMap(*editions, "alt_editions");
    }
    if (const Node* authors = present(entry, "authors")) {
        if (authors->kind != Node::Kind::Sequence)
            wrongForm("authors", "a list");
        book.authors = scalarTexts(*authors, "authors");
    }
    // Checked for its form and then dropped, as CuratedBook has no place for it. The check holds
    // for shared and curated lists alike.
    if (const Node* pages = present(entry, "page_count"); pages && pages->kind != Node::Kind::Int)
        wrongForm("page_count", "an integer");
    return book;
}

// `title` and `description`: a text is the map {"default": text}; other forms give no texts.
LanguageMap textsOf(const Node* value, const char* key, bool strict)
{
    // A plain text under "default" can later be resolved for any language. In the lenient mode a
    // missing value or a number gives an empty map, which getTitle() refuses later for a title;
    // the strict mode raises here. A map holding other values than texts is refused in both modes.
    if (value && value->isText())
        return {{QStringLiteral("default"), value->text()}};
    if (value && value->kind == Node::Kind::Map) {
        LanguageMap texts = languageMap(*value, key);
        if (strict && texts.isEmpty())
            wrongForm(key, "a text or a non-empty map of language codes to texts");
        return texts;
    }
    if (strict)
        wrongForm(key, "a text or a non-empty map of language codes to texts");
    return {};
}

const Node& topMap(const Node& root)
{
    if (root.kind != Node::Kind::Map)
        throw ListFormatError(QStringLiteral("Invalid YAML structure"));
    // One key that is no text refuses the document. Text keys that the reader does not know pass
    // and are ignored.
    for (std::size_t i = 0; i < root.items.size(); i += 2)
        if (!root.items[i].isText())
            throw ListFormatError(QStringLiteral("Invalid YAML structure: the key ") +
                                  render(root.items[i]) + QStringLiteral(" is not a text"));
    return root;
}

void checkBookCount(const Node& books)
{
    // Another form than a sequence passes here; whether it is accepted is up to the caller.
    if (books.kind == Node::Kind::Sequence &&
        static_cast<int>(books.items.size()) > ReadingListReader::kMaxBooks)
        throw ListFormatError(
            QStringLiteral("The list holds more than %1 books").arg(ReadingListReader::kMaxBooks));
}

// A preview text: a text as it is, a language map resolved; anything else none. A map that
// resolves to nothing or holds other values than texts fails the preview.
std::optional<QString> previewText(const Node* value, const QString& language)
{
    if (!value)
        return std::nullopt;
    if (value->isText())
        return value->text();
    if (value->kind != Node::Kind::Map)
        return std::nullopt;
    const std::optional<QString> resolved =
        CuratedList::resolve(languageMap(*value, "title"), language);
    // Fails the preview as a whole: the exception ends in preview(), which answers with its error
    // title instead of this message.
    if (!resolved)
        throw ListFormatError(QStringLiteral("empty language map"));
    return resolved;
}

} // namespace

// Looks for the two required fields and at the limits, not at the forms of the title or the
// entries, so parse() can still refuse a text that passes here.
std::optional<QString> ReadingListReader::validate(const QString& text)
{
    try {
        // The shared pointer has to outlive `root` and all node pointers taken from it; they lead
        // into the tree it owns.
        const auto document = load(text);
        const Node& root = *document;
        if (root.kind != Node::Kind::Map)
            return QStringLiteral("Invalid YAML format");
        if (!root.find("title"))
            return QStringLiteral("Missing \"title\" field");
        const Node* books = root.find("books");
        if (!books)
            return QStringLiteral("Missing \"books\" list");
        checkBookCount(*books);
    } catch (const ListFormatError& e) {
        return e.message();
    }
    return std::nullopt;
}

// Turns every ListFormatError into a map with the error title alone, so a caller can tell a failed
// preview by the missing bookCount. Entries are counted without being read: a malformed book still
// counts here and fails later in parse().
QVariantMap ReadingListReader::preview(const QString& text, const QString& language)
{
    try {
        const auto document = load(text);
        const Node& root = *document;
        const Node& list = topMap(root);
        QVariantMap out;
        // "Untitled" stands in for a title that is missing or is neither a text nor a map; a
        // broken language map fails the preview instead.
        out.insert(QStringLiteral("title"),
                   previewText(list.find("title"), language).value_or(QStringLiteral("Untitled")));
        if (const auto description = previewText(list.find("description"), language))
            out.insert(QStringLiteral("description"), *description);
        const Node* books = list.find("books");
        out.insert(QStringLiteral("bookCount"), books && books->kind == Node::Kind::Sequence
                                                    ? static_cast<int>(books->items.size())
                                                    : 0);
        if (const Node* contributor = present(list, "contributor");
            contributor && contributor->isScalar())
            out.insert(QStringLiteral("contributor"), contributor->text());
        return out;
    } catch (const ListFormatError&) {
        return {{QStringLiteral("title"), QStringLiteral("Error previewing file")}};
    }
}

// Builds the list field by field and raises at the first wrong form, so the caller gets a complete
// list or none. Shared lists may lack an id, texts or books, while curated ones must have an id, a
// title, a description and a list of books.
CuratedList ReadingListReader::parse(const QString& text, Strictness strictness)
{
    const bool strict = strictness == Strictness::Curated;
    const auto document = load(text);
    const Node& root = *document;
    const Node& map = topMap(root);
    CuratedList list;

    const Node* id = present(map, "id");
    if (!id && strict)
        wrongForm("id", "a text");
    if (id && !(strict ? id->isText() : id->isScalar()))
        wrongForm("id", strict ? "a text" : "a scalar");
    // A shared list may write its id as a number, so 42 becomes "42". Without an id each parse
    // makes a new random one, so the same text parsed twice gives two different ids.
    list.id = id ? id->text() : QUuid::createUuid().toString(QUuid::WithoutBraces);

    if (const Node* version = present(map, "version");
        strict && version && version->kind != Node::Kind::Int)
        wrongForm("version", "an integer");

    list.title = textsOf(map.find("title"), "title", strict);
    list.description = textsOf(map.find("description"), "description", strict);

    const Node* books = map.find("books");
    // A shared list without a proper "books" sequence is not refused; it yields a list with no
    // books.
    if (strict && (!books || books->kind != Node::Kind::Sequence))
        wrongForm("books", "a list");
    if (books && books->kind == Node::Kind::Sequence) {
        // Comes before the conversion, so an oversized list is refused without building its books.
        // One malformed entry then refuses the whole list.
        checkBookCount(*books);
        list.books.reserve(static_cast<qsizetype>(books->items.size()));
        for (const Node& entry : books->items)
            list.books.append(bookFromYaml(entry));
    }

    // Null counts as absent in both modes. Another form than a list raises for curated lists and
    // gives no texts for shared ones, but a list holding nested values is refused in both.
    const auto listOfTexts = [&](const char* key) -> QStringList {
        const Node* value = present(map, key);
        if (value && value->kind == Node::Kind::Sequence)
            return scalarTexts(*value, key);
        if (value && strict)
            wrongForm(key, "a list");
        return {};
    };
    list.tags = listOfTexts("tags");
    // For shared lists the field stays empty even when the file has the key.
    if (strict)
        list.contentLanguages = listOfTexts("content_languages");
    // Unlike the tags above, a wrong form here raises in both modes.
    list.coverUrl = optionalText(map, "cover_url");
    optionalText(map, "contributor"); // read for its form only
    return list;
}

// Goes through the same load() as the lists, so the index is under the same limits and replaces
// the text kept before it. One malformed category refuses the whole index.
QList<CuratedCategory> ReadingListReader::parseCategories(const QString& text)
{
    const auto document = load(text);
    const Node& index = topMap(*document);
    const Node* categories = index.find("categories");
    if (!categories || categories->kind != Node::Kind::Sequence)
        wrongForm("categories", "a list");
    QList<CuratedCategory> out;
    for (const Node& item : categories->items) {
        if (item.kind != Node::Kind::Map)
            wrongForm("categories", "a list of category maps");
        CuratedCategory category;
        const Node* id = item.find("id");
        if (!id || !id->isText())
            wrongForm("id", "a text");
        category.id = id->text();
        const Node* title = item.find("title");
        if (!title || title->kind != Node::Kind::Map)
            wrongForm("title", "a non-empty map of language codes to texts");
        category.title = languageMap(*title, "title");
        // Guarantees at least one title, so that CuratedCategory::getTitle() has a first one to
        // fall back to.
        if (category.title.isEmpty())
            wrongForm("title", "a non-empty map of language codes to texts");
        // Without an icon the category keeps the default of its type.
        if (const std::optional<QString> icon = optionalText(item, "icon"))
            category.icon = *icon;
        const Node* lists = item.find("lists");
        if (!lists || lists->kind != Node::Kind::Sequence)
            wrongForm("lists", "a list of list ids");
        // The ids may be written without quotes even when they are numbers: 1984 becomes "1984".
        // Whether a list file exists for an id is not checked here.
        category.lists = scalarTexts(*lists, "lists");
        out.append(std::move(category));
    }
    return out;
}

} // namespace vellumora
