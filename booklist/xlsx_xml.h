#pragma once

// The XML of a workbook's parts as the sheet reader takes it: names without their namespace
// prefix, parts parsed within the element bound, stored strings unescaped.

#include <pugixml.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumora::booklist::xlsx {

[[noreturn]] void fail(const std::string& message);
[[noreturn]] void tooLarge(const std::string& what);

// Element names without their namespace prefix: some writers spell "x:row" where others write
// "row".
std::string_view localName(const pugi::xml_node& node);
pugi::xml_node child(const pugi::xml_node& node, std::string_view name);
std::string_view attribute(const pugi::xml_node& node, std::string_view name);

// Elements as the XML parser would count them: every "<" that opens one. Counted before parsing,
// since the parsed tree takes several times the text's size.
std::size_t elementCount(std::string_view text);

inline constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

void checkParsed(const pugi::xml_parse_result& result, const std::string& what);
// Parses one part, refusing one of more than kMaxPartElements elements.
pugi::xml_document parse(const std::string& text, const std::string& what);

// Stored strings escape control characters as _xHHHH_.
std::string unescapeOoxml(std::string text);
// The text of a string item (<si> or <is>): its <t>, or its rich-text runs <r><t> joined.
// Phonetic runs (<rPh>) are reading aids, not part of the text.
std::string stringItem(const pugi::xml_node& item);

} // namespace vellumora::booklist::xlsx
