#include "booklist/xlsx_xml.h"

#include "booklist/book_list_text.h"
#include "booklist/xlsx_sheet.h"

#include <charconv>
#include <system_error>

namespace vellumora::booklist::xlsx {

namespace {

void checkElementCount(std::string_view text, const std::string& what)
{
    if (elementCount(text) > kMaxPartElements)
        tooLarge(what + " holds more than " + std::to_string(kMaxPartElements) + " elements");
}

} // namespace

void fail(const std::string& message)
{
    throw BookListError(BookListError::Kind::Unreadable, message);
}

std::string_view localName(const pugi::xml_node& node)
{
    std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& node, std::string_view name)
{
    for (auto c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == name)
            return c;
    return {};
}

std::string_view attribute(const pugi::xml_node& node, std::string_view name)
{
    for (auto a = node.first_attribute(); a; a = a.next_attribute()) {
        std::string_view n = a.name();
        const auto colon = n.find(':');
        if ((colon == std::string_view::npos ? n : n.substr(colon + 1)) == name)
            return a.value();
    }
    return {};
}

std::size_t elementCount(std::string_view text)
{
    std::size_t count = 0;
    for (auto at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1))
        if (at + 1 < text.size() && text[at + 1] != '/' && text[at + 1] != '?' &&
            text[at + 1] != '!')
            ++count;
    return count;
}

void tooLarge(const std::string& what)
{
    throw BookListError(BookListError::Kind::TooLarge, "The workbook is too large (" + what + ")");
}

void checkParsed(const pugi::xml_parse_result& result, const std::string& what)
{
    if (!result)
        fail("The workbook is damaged (" + what + " is not valid XML: " + result.description() +
             ")");
}

pugi::xml_document parse(const std::string& text, const std::string& what)
{
    checkElementCount(text, what);
    pugi::xml_document document;
    checkParsed(document.load_buffer(text.data(), text.size(), kParseOptions), what);
    return document;
}

std::string unescapeOoxml(std::string text)
{
    if (text.find("_x") == std::string::npos)
        return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            unsigned code = 0;
            const auto [end, ec] = std::from_chars(&text[i + 2], &text[i + 6], code, 16);
            if (ec == std::errc() && end == &text[i + 6]) {
                if (code < 0x80) {
                    out.push_back(static_cast<char>(code));
                } else if (code < 0x800) {
                    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                } else {
                    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
                    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
                i += 6;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string stringItem(const pugi::xml_node& item)
{
    std::string out;
    for (auto c = item.first_child(); c; c = c.next_sibling()) {
        const auto name = localName(c);
        if (name == "t")
            out += c.text().get();
        else if (name == "r")
            out += child(c, "t").text().get();
    }
    return unescapeOoxml(std::move(out));
}
} // namespace vellumora::booklist::xlsx
