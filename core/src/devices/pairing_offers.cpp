#include "core/devices/pairing_offers.h"

#include "base/pairing_check_code.h"
#include "core/crypto/sodium_support.h"
#include "core/devices/linked_device_repository.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>
#include <sodium.h>

#include <array>
#include <vector>

namespace vellumora::core::devices {

namespace {

constexpr std::size_t kSaltSize = crypto_generichash_KEYBYTES;
constexpr std::size_t kHashSize = crypto_generichash_BYTES;
// Offers are kept a day after they end, for the record, then dropped.
constexpr std::int64_t kKeepSeconds = 24 * 60 * 60;

using CodeHash = std::array<std::uint8_t, kHashSize>;

CodeHash hashCode(std::string_view code, const std::uint8_t* salt, std::size_t saltSize)
{
    CodeHash hash{};
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const unsigned char*>(code.data()), code.size(), salt,
                       saltSize);
    return hash;
}

std::string newCode()
{
    std::string code(PairingOffers::kCodeLength, '0');
    for (auto& digit : code)
        digit = static_cast<char>('0' + randombytes_uniform(10));
    return code;
}

struct LiveOffer
{
    std::int64_t id = 0;
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;
    std::string deviceName;
    std::string libraryUuid;
    PairingPurpose purpose = PairingPurpose::link;
};

std::vector<LiveOffer> liveOffers(SQLite::Database& db, std::int64_t now)
{
    SQLite::Statement stmt(db, "SELECT id, code_salt, code_hash, device_name, library_uuid, "
                               "purpose FROM pairing_offers WHERE used_at IS NULL AND "
                               "expires_at > ?1 ORDER BY id");
    stmt.bind(1, now);
    std::vector<LiveOffer> offers;
    while (stmt.executeStep()) {
        const auto bytes = [&](int index) {
            const auto column = stmt.getColumn(index);
            const auto* data = static_cast<const std::uint8_t*>(column.getBlob());
            return std::vector<std::uint8_t>(data, data + column.getBytes());
        };
        offers.push_back(
            {stmt.getColumn(0).getInt64(), bytes(1), bytes(2), stmt.getColumn(3).getString(),
             stmt.getColumn(4).getString(),
             purposeFromText(stmt.getColumn(5).getString()).value_or(PairingPurpose::link)});
    }
    return offers;
}

} // namespace

PairingOfferMade PairingOffers::create(const std::string& deviceName,
                                       const std::string& libraryUuid, std::int64_t now,
                                       PairingPurpose purpose)
{
    crypto::ensureSodium();
    PairingOfferMade offer{newCode(), now + kLifetimeSeconds};
    std::array<std::uint8_t, kSaltSize> salt{};
    randombytes_buf(salt.data(), salt.size());
    const auto hash = hashCode(offer.code, salt.data(), salt.size());
    db_.write([&](SQLite::Database& db) {
        SQLite::Statement prune(db, "DELETE FROM pairing_offers WHERE expires_at < ?");
        prune.bind(1, now - kKeepSeconds);
        prune.exec();
        SQLite::Statement insert(db, "INSERT INTO pairing_offers (code_salt, code_hash, "
                                     "device_name, library_uuid, created_at, expires_at, "
                                     "purpose) VALUES (?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, salt.data(), static_cast<int>(salt.size()));
        insert.bind(2, hash.data(), static_cast<int>(hash.size()));
        insert.bind(3, deviceName);
        insert.bind(4, libraryUuid);
        insert.bind(5, store::utcNowText());
        insert.bind(6, offer.expiresAt);
        insert.bind(7, purposeText(purpose));
        insert.exec();
    });
    return offer;
}

std::optional<PairingRedeemed>
PairingOffers::redeem(std::string_view code, const std::string& deviceName,
                      std::span<const std::uint8_t> ed25519, std::span<const std::uint8_t> x25519,
                      std::span<const std::uint8_t> commitment, std::int64_t now)
{
    crypto::ensureSodium();
    return db_.write([&](SQLite::Database& db) -> std::optional<PairingRedeemed> {
        const auto offers = liveOffers(db, now);
        const LiveOffer* match = nullptr;
        // Every live offer is compared, whatever matched before, so the time taken does not tell
        // which offer (or which digits) came close.
        for (const auto& offer : offers) {
            const auto hash = hashCode(code, offer.salt.data(), offer.salt.size());
            const bool same = offer.hash.size() == hash.size() &&
                              sodium_memcmp(hash.data(), offer.hash.data(), hash.size()) == 0;
            if (same && !match)
                match = &offer;
        }
        if (!match)
            return std::nullopt;
        // The joining device stays unconfirmed until it revealed its nonce and the user compared
        // the check code here.
        const auto deviceId =
            LinkedDeviceRepository::link(db, deviceName, ed25519, x25519, {}, match->purpose);
        std::vector<std::uint8_t> nonce(base::kPairingNonceSize);
        randombytes_buf(nonce.data(), nonce.size());
        LinkedDeviceRepository::awaitReveal(db, deviceId, commitment, nonce);
        SQLite::Statement use(db, "UPDATE pairing_offers SET used_at = ?, used_by_device = ? "
                                  "WHERE id = ?");
        use.bind(1, store::utcNowText());
        use.bind(2, deviceId);
        use.bind(3, match->id);
        use.exec();
        return PairingRedeemed{deviceId, match->deviceName, match->libraryUuid, match->purpose,
                               std::move(nonce)};
    });
}

} // namespace vellumora::core::devices
