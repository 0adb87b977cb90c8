/*
 * Reduces free text to a key that can be compared, and judges a key by its length alone, without
 * verifying the check digit.
 */
#include "core/store/books/isbn_text.h"

namespace vellumora::core::store {

std::string isbnKey(std::string_view text)
{
    std::string key;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            key.push_back(c);
        else if (c == 'x' || c == 'X')
            key.push_back('X');
    }
    return key;
}

bool looksLikeIsbn(std::string_view key)
{
    return key.size() == 10 || key.size() == 13;
}

} // namespace vellumora::core::store
