/*
 * Turns loosely shaped JSON into optional values, so that callers test one optional instead of
 * checking kinds themselves. The readers make sure they hold an object before looking up a key,
 * then test the kind of what they find. Texts pass through nonBlank and trim, so a string of
 * blanks counts the same as a missing one. Where a nested value is wanted, a reference to one
 * shared empty object stands in for an absent one, which lets look-ups be chained without null
 * checks.
 */
#include "core/catalogues/catalogue_json.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vellumora::core::catalogues {

namespace {

std::string trim(std::string_view text)
{
    // The cast is needed because isspace is undefined for negative values, which a char holding a
    // UTF-8 byte can be.
    const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

const nlohmann::json& emptyObject()
{
    // Static, so the reference child returns stays valid after the call.
    static const nlohmann::json empty = nlohmann::json::object();
    return empty;
}

} // namespace

std::optional<std::string> CatalogueJson::text(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return nonBlank(it->get_ref<const std::string&>());
}

std::optional<std::uint32_t> CatalogueJson::count(const nlohmann::json& object,
                                                  std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > 0 && v <= 0xFFFFFFFFu)
            return static_cast<std::uint32_t>(v);
    } else if (it->is_number_integer()) {
        // Signed values land here; the test for above zero comes before the cast, which would turn
        // -1 into a huge count.
        const auto v = it->get<std::int64_t>();
        if (v > 0 && v <= 0xFFFFFFFFll)
            return static_cast<std::uint32_t>(v);
    } else if (it->is_string()) {
        const auto& s = it->get_ref<const std::string&>();
        std::uint32_t v = 0;
        // The whole text must be digits: "320" gives 320, while "320 p." stops before the end and
        // gives nothing, as does a number too large for 32 bits.
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec == std::errc() && ptr == s.data() + s.size() && v > 0)
            return v;
    }
    return std::nullopt;
}

std::vector<std::string> CatalogueJson::texts(const nlohmann::json& object, std::string_view key)
{
    std::vector<std::string> found;
    const auto& list = child(object, key);
    if (list.is_array())
        for (const auto& item : list)
            if (item.is_string())
                if (auto text = nonBlank(item.get_ref<const std::string&>()))
                    found.push_back(std::move(*text));
    return found;
}

const nlohmann::json& CatalogueJson::child(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return emptyObject();
    const auto it = object.find(key);
    // The value comes back whatever its kind, so callers that expect a list test is_array. It
    // refers into `object`, which must outlive it.
    return it == object.end() ? emptyObject() : *it;
}

std::optional<std::string> CatalogueJson::year(const std::optional<std::string>& date)
{
    if (!date)
        return std::nullopt;
    const std::string& s = *date;
    for (std::size_t i = 0; i + 4 <= s.size(); ++i) {
        const bool fourDigits = std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i),
                                            s.begin() + static_cast<std::ptrdiff_t>(i + 4),
                                            [](char c) { return c >= '0' && c <= '9'; });
        // Looking at both neighbours accepts only runs of exactly four digits: "March 2005" gives
        // 2005, "20050301" gives nothing.
        const bool before = i == 0 || !std::isdigit(static_cast<unsigned char>(s[i - 1]));
        const bool after = i + 4 == s.size() || !std::isdigit(static_cast<unsigned char>(s[i + 4]));
        if (fourDigits && before && after)
            return s.substr(i, 4);
    }
    return std::nullopt;
}

std::optional<std::string> CatalogueJson::joinNames(const std::vector<std::string>& names)
{
    std::vector<std::string> kept;
    for (const auto& name : names) {
        auto t = trim(name);
        // The linear search keeps the order of first appearance; names differing in case both
        // stay.
        if (!t.empty() && std::find(kept.begin(), kept.end(), t) == kept.end())
            kept.push_back(std::move(t));
    }
    if (kept.empty())
        return std::nullopt;
    std::string joined = kept.front();
    for (std::size_t i = 1; i < kept.size(); ++i)
        joined += ", " + kept[i];
    return joined;
}

std::optional<std::string> nonBlank(std::string_view text)
{
    auto t = trim(text);
    if (t.empty())
        return std::nullopt;
    return t;
}

std::string cleanIsbn(std::string_view isbn)
{
    std::string out;
    // Length and check digit are not verified: "0-8044-2957-x" simply becomes "080442957X".
    for (const char c : isbn) {
        if (c >= '0' && c <= '9')
            out.push_back(c);
        else if (c == 'x' || c == 'X')
            out.push_back('X');
    }
    return out;
}

} // namespace vellumora::core::catalogues
