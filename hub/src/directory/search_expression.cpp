#include "hub/directory/search_expression.h"

#include <cctype>
#include <vector>

namespace vellumora::hub {

namespace {

constexpr std::size_t kMaxWords = 8;

// ASCII letters and digits, and every byte of a multi-byte UTF-8 character, belong to words; the
// tokenizer folds case and diacritics on both sides.
bool isWordByte(unsigned char c)
{
    return c >= 0x80 || std::isalnum(c);
}

} // namespace

std::optional<std::string> prefixSearchExpression(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size() && words.size() < kMaxWords) {
        while (i < text.size() && !isWordByte(static_cast<unsigned char>(text[i])))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && isWordByte(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    if (words.empty())
        return std::nullopt;
    std::string expression;
    for (const auto word : words) {
        if (!expression.empty())
            expression += ' ';
        expression += '"';
        expression += word;
        expression += "\"*";
    }
    return expression;
}

} // namespace vellumora::hub
