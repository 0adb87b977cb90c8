#include "core/catalogues/bnf_records.h"

#include "core/catalogues/catalogue_json.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>

namespace vellumora::core::catalogues {

namespace {

// Element and attribute names without their namespace prefix: the service writes "srw:record"
// and "mxc:datafield", other SRU servers bind other prefixes or none.
std::string_view localName(std::string_view name)
{
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& node, std::string_view name)
{
    for (auto c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c.name()) == name)
            return c;
    return {};
}

std::string_view attribute(const pugi::xml_node& node, std::string_view name)
{
    for (auto a = node.first_attribute(); a; a = a.next_attribute())
        if (localName(a.name()) == name)
            return a.value();
    return {};
}

// The text without the non-sorting marks (the C1 controls U+0080–U+009F, written around a
// leading article: "\u0098L'\u009CÉtranger") and without surrounding blanks.
std::optional<std::string> cleanText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return nonBlank(out);
}

// The concatenated text of an element (a subfield holds one text node, or several around
// comments).
std::string textOf(const pugi::xml_node& node)
{
    std::string text;
    for (auto c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    return text;
}

// A record's data fields by tag, in their order.
class Fields
{
public:
    explicit Fields(const pugi::xml_node& record) : record_(record) {}

    std::vector<pugi::xml_node> all(std::string_view tag) const
    {
        std::vector<pugi::xml_node> found;
        for (auto c = record_.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && localName(c.name()) == "datafield" &&
                attribute(c, "tag") == tag)
                found.push_back(c);
        return found;
    }

    pugi::xml_node first(std::string_view tag) const
    {
        const auto found = all(tag);
        return found.empty() ? pugi::xml_node() : found.front();
    }

    std::optional<std::string> control(std::string_view tag) const
    {
        for (auto c = record_.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && localName(c.name()) == "controlfield" &&
                attribute(c, "tag") == tag)
                return cleanText(textOf(c));
        return std::nullopt;
    }

    static std::vector<std::string> subfields(const pugi::xml_node& field, char code)
    {
        std::vector<std::string> found;
        for (auto c = field.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && localName(c.name()) == "subfield" &&
                attribute(c, "code") == std::string_view(&code, 1))
                if (auto text = cleanText(textOf(c)))
                    found.push_back(std::move(*text));
        return found;
    }

    static std::optional<std::string> subfield(const pugi::xml_node& field, char code)
    {
        auto found = subfields(field, code);
        if (found.empty())
            return std::nullopt;
        return std::move(found.front());
    }

private:
    pugi::xml_node record_;
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The page count of an extent: the last number written as pages ("186 p.", "1 vol. (XII-345 p.)",
// "250 pages").
std::optional<std::uint32_t> pagesOf(const std::optional<std::string>& extent)
{
    if (!extent)
        return std::nullopt;
    const std::string& s = *extent;
    std::optional<std::uint32_t> pages;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] < '0' || s[i] > '9') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
            ++end;
        std::size_t unit = end;
        while (unit < s.size() && s[unit] == ' ')
            ++unit;
        const bool page =
            unit < s.size() && s[unit] == 'p' &&
            (unit + 1 == s.size() || !isLetter(s[unit + 1]) || s.compare(unit, 5, "pages") == 0);
        std::uint32_t value = 0;
        const auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + end, value);
        if (page && ec == std::errc() && value > 0 && value < 100000)
            pages = value;
        i = end;
    }
    return pages;
}

// "$b $a": the forename before the surname.
std::optional<std::string> personName(const pugi::xml_node& field)
{
    const auto surname = Fields::subfield(field, 'a');
    const auto forename = Fields::subfield(field, 'b');
    if (surname && forename)
        return *forename + " " + *surname;
    return surname ? surname : forename;
}

std::vector<std::string> authorsOf(const Fields& fields, const pugi::xml_node& title)
{
    std::vector<std::string> authors;
    // 700: the main author; 701: co-authors. 702 (translators, illustrators…) does not count.
    for (const char* tag : {"700", "701"})
        for (const auto& field : fields.all(tag))
            if (auto name = personName(field))
                authors.push_back(std::move(*name));
    if (authors.empty())
        for (const char* tag : {"710", "711", "712"})
            for (const auto& field : fields.all(tag))
                if (auto name = Fields::subfield(field, 'a'))
                    authors.push_back(std::move(*name));
    if (authors.empty())
        if (auto statement = Fields::subfield(title, 'f'))
            authors.push_back(std::move(*statement));
    std::vector<std::string> unique;
    for (auto& name : authors)
        if (std::find(unique.begin(), unique.end(), name) == unique.end())
            unique.push_back(std::move(name));
    return unique;
}

std::optional<BnfRecord> readRecord(const pugi::xml_node& marc)
{
    const Fields fields(marc);
    const auto titleField = fields.first("200");
    BnfRecord r;
    r.title = Fields::subfield(titleField, 'a');
    if (!r.title)
        return std::nullopt;
    r.authors = authorsOf(fields, titleField);

    // Newer records name the publication in 214, older ones in 210.
    for (const char* tag : {"214", "210"}) {
        for (const auto& field : fields.all(tag)) {
            if (!r.publisher)
                r.publisher = Fields::subfield(field, 'c');
            if (!r.year)
                r.year = CatalogueJson::year(Fields::subfield(field, 'd'));
        }
    }
    if (!r.year) {
        // 100 $a: the record's coded data, the first date of publication at positions 9–12.
        if (const auto coded = Fields::subfield(fields.first("100"), 'a');
            coded && coded->size() >= 13)
            r.year = CatalogueJson::year(coded->substr(9, 4));
    }
    r.pageCount = pagesOf(Fields::subfield(fields.first("215"), 'a'));
    r.language = Fields::subfield(fields.first("101"), 'a');
    r.summary = Fields::subfield(fields.first("330"), 'a');
    for (const auto& field : fields.all("010"))
        for (const auto& isbn : Fields::subfields(field, 'a')) {
            // The number, without a qualifier or price written after it ("2-07-036822-X (br.)").
            auto clean = cleanIsbn(isbn.substr(0, isbn.find_first_not_of("0123456789Xx- ")));
            if ((clean.size() == 10 || clean.size() == 13) &&
                std::find(r.isbns.begin(), r.isbns.end(), clean) == r.isbns.end())
                r.isbns.push_back(std::move(clean));
        }
    if (auto link = fields.control("003");
        link && (link->starts_with("http://") || link->starts_with("https://")))
        r.permalink = std::move(link);
    if (auto id = cleanText(attribute(marc, "id")); id && id->starts_with("ark:/"))
        r.ark = std::move(id);
    return r;
}

} // namespace

std::optional<std::string> BnfRecord::preferredIsbn(std::string_view wanted) const
{
    if (!wanted.empty() && std::find(isbns.begin(), isbns.end(), wanted) != isbns.end())
        return std::string(wanted);
    for (const auto& isbn : isbns)
        if (isbn.size() == 13)
            return isbn;
    if (isbns.empty())
        return std::nullopt;
    return isbns.front();
}

std::vector<BnfRecord> readBnfRecords(std::string_view xml, std::size_t limit)
{
    std::vector<BnfRecord> records;
    pugi::xml_document document;
    // The default options: no DOCTYPE node, only XML's own entities and character references.
    if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default))
        return records;
    const auto response = document.document_element();
    if (localName(response.name()) != "searchRetrieveResponse")
        return records;
    const auto list = child(response, "records");
    for (auto record = list.first_child(); record && records.size() < limit;
         record = record.next_sibling()) {
        if (record.type() != pugi::node_element || localName(record.name()) != "record")
            continue;
        // XML packing: the MARC record is the one element inside recordData.
        const auto data = child(record, "recordData");
        pugi::xml_node marc;
        for (auto c = data.first_child(); c && !marc; c = c.next_sibling())
            if (c.type() == pugi::node_element && localName(c.name()) == "record")
                marc = c;
        if (!marc)
            continue;
        auto read = readRecord(marc);
        if (!read)
            continue;
        if (!read->ark)
            if (auto id = cleanText(textOf(child(record, "recordIdentifier")));
                id && id->starts_with("ark:/"))
                read->ark = std::move(id);
        records.push_back(std::move(*read));
    }
    return records;
}

} // namespace vellumora::core::catalogues
