/*
 * Hashes an entity type, a creation time and a rank into 32 hexadecimal digits, for C++ callers
 * and, through a thin wrapper, for SQL. Both take the same path, so equal inputs give equal digits
 * on every device. The prefix, the order of the parts and the digest size all shape the result:
 * changing one changes the derived identities.
 */
#include "core/store/sql/row_identity.h"

#include <sodium.h>

#include <array>

namespace vellumora::core::store {

namespace {

constexpr std::size_t kIdentityBytes = 16;

void derivedIdentitySql(sqlite3_context* context, int, sqlite3_value** argv)
{
    // A NULL type or time gives NULL; a NULL rank is not tested and reads as 0.
    for (int i = 0; i < 2; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    const auto text = [&](int i) {
        // Text first, then size: fetching the text may convert the value, and the byte count must
        // be that of the converted text.
        const auto* bytes = sqlite3_value_text(argv[i]);
        return std::string_view(reinterpret_cast<const char*>(bytes),
                                static_cast<std::size_t>(sqlite3_value_bytes(argv[i])));
    };
    const auto identity = derivedRowIdentity(text(0), text(1), sqlite3_value_int64(argv[2]));
    sqlite3_result_text(context, identity.c_str(), static_cast<int>(identity.size()),
                        SQLITE_TRANSIENT);
}

} // namespace

std::string derivedRowIdentity(std::string_view entityType, std::string_view createdAt,
                               std::int64_t rank)
{
    // Each part with its length, so that no two inputs read alike.
    std::string input = "vellumora-row-identity";
    const std::string rankText = std::to_string(rank);
    // ("ab", "c", 1) adds "2:ab1:c1:1", ("a", "bc", 1) adds "1:a2:bc1:1".
    for (const std::string_view part : {entityType, createdAt, std::string_view(rankText)}) {
        input += std::to_string(part.size()) + ":";
        input.append(part);
    }
    std::array<unsigned char, kIdentityBytes> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(input.data()), input.size(), nullptr,
                       0);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string identity;
    identity.reserve(2 * kIdentityBytes);
    for (const auto byte : digest) {
        identity += kHex[byte >> 4];
        identity += kHex[byte & 0xf];
    }
    return identity;
}

void addDerivedRowIdentityFunction(sqlite3* connection)
{
    sqlite3_create_function_v2(connection, kDerivedRowIdentityFunction, 3,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &derivedIdentitySql,
                               nullptr, nullptr, nullptr);
}

bool isRowIdentity(std::string_view text)
{
    if (text.size() != 2 * kIdentityBytes)
        return false;
    // Upper-case digits fail, as derivedRowIdentity writes only lower-case ones.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace vellumora::core::store
