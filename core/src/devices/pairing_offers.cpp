/*
 * Makes pairing offers, takes the codes sent back for them and tells how an offer stands, all on
 * the pairing_offers table. An offer is stored as a random salt and a hash of its code, so a code
 * is found only by hashing it again with the salt of each row. That is why redeeming a code and
 * asking for its state both walk rows instead of looking one up. Redeeming either counts a miss on
 * the open offers or links the device and uses the offer up, within one write. The public methods
 * make sure libsodium is ready first, because the helpers rely on it.
 */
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

// The salt is passed to crypto_generichash as its key, hence the key size.
constexpr std::size_t kSaltSize = crypto_generichash_KEYBYTES;
constexpr std::size_t kHashSize = crypto_generichash_BYTES;
// Offers are kept a day after they end, for the record, then dropped.
constexpr std::int64_t kKeepSeconds = 24 * 60 * 60;

using CodeHash = std::array<std::uint8_t, kHashSize>;

// The salt keys the hash, so two offers that happen to have the same code still store different
// hashes.
CodeHash hashCode(std::string_view code, const std::uint8_t* salt, std::size_t saltSize)
{
    CodeHash hash{};
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const unsigned char*>(code.data()), code.size(), salt,
                       saltSize);
    return hash;
}

// Draws each digit separately and without modulo bias, so 000000 to 999999 are equally likely. The
// code is text because leading zeros count: 004217 must keep its six characters.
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

// Offers that take codes: not used, not ended, not stopped by wrong codes.
constexpr const char* kOpenOffers = "used_at IS NULL AND expires_at > ?1 AND failed_attempts < ?2";

// Copies the bytes, because SQLite's pointer holds only until the statement moves on. An empty
// blob gives an empty vector.
std::vector<std::uint8_t> blobOf(const SQLite::Column& column)
{
    const auto* data = static_cast<const std::uint8_t*>(column.getBlob());
    return std::vector<std::uint8_t>(data, data + column.getBytes());
}

// The length is compared first because sodium_memcmp reads hash.size() bytes from both sides; a
// stored hash of another length is simply no match.
bool sameCode(std::string_view code, const std::vector<std::uint8_t>& salt,
              const std::vector<std::uint8_t>& stored)
{
    const auto hash = hashCode(code, salt.data(), salt.size());
    return stored.size() == hash.size() &&
           sodium_memcmp(hash.data(), stored.data(), hash.size()) == 0;
}

// Reads the open offers into memory, oldest first. The end is exclusive: an offer made at 1000
// expires at 1300, so it is returned at 1299 and no longer at 1300.
std::vector<LiveOffer> openOffers(SQLite::Database& db, std::int64_t now)
{
    SQLite::Statement stmt(db, std::string("SELECT id, code_salt, code_hash, device_name, "
                                           "library_uuid, purpose FROM pairing_offers WHERE ") +
                                   kOpenOffers + " ORDER BY id");
    stmt.bind(1, now);
    stmt.bind(2, PairingOffers::kMaxWrongCodes);
    std::vector<LiveOffer> offers;
    while (stmt.executeStep()) {
        const auto bytes = [&](int index) { return blobOf(stmt.getColumn(index)); };
        // A purpose that purposeFromText does not know is read as link.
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
    // The plain code exists only in this returned value; the row below gets its salt and hash.
    PairingOfferMade offer{newCode(), now + kLifetimeSeconds};
    std::array<std::uint8_t, kSaltSize> salt{};
    randombytes_buf(salt.data(), salt.size());
    const auto hash = hashCode(offer.code, salt.data(), salt.size());
    db_.write([&](SQLite::Database& db) {
        // Old rows go when a new offer is made. An offer that expires at 1,000,300 is deleted by
        // the first create after 1,086,700, which is 86,400 seconds later.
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
        // created_at and used_at are written as text, while expires_at holds Unix seconds and is
        // the one compared with now.
        insert.bind(5, store::utcNowText());
        insert.bind(6, offer.expiresAt);
        insert.bind(7, purposeText(purpose));
        insert.exec();
    });
    return offer;
}

PairingRedemption PairingOffers::redeem(std::string_view code, const std::string& deviceName,
                                        std::span<const std::uint8_t> ed25519,
                                        std::span<const std::uint8_t> x25519,
                                        std::span<const std::uint8_t> commitment, std::int64_t now)
{
    crypto::ensureSodium();
    return db_.write([&](SQLite::Database& db) -> PairingRedemption {
        const auto offers = openOffers(db, now);
        if (offers.empty()) {
            // Tells offers stopped by wrong codes from there being none to try. An offer with 20
            // misses counts here until it expires; after that the answer is a plain refusal.
            SQLite::Statement stopped(db, "SELECT count(*) FROM pairing_offers WHERE used_at IS "
                                          "NULL AND expires_at > ?1 AND failed_attempts >= ?2");
            stopped.bind(1, now);
            stopped.bind(2, kMaxWrongCodes);
            return {std::nullopt, stopped.executeStep() && stopped.getColumn(0).getInt() > 0};
        }
        // Points into offers, which stays unchanged until the end of this write.
        const LiveOffer* match = nullptr;
        // Every open offer is compared, whatever matched before, so the time taken does not tell
        // which offer (or which digits) came close.
        for (const auto& offer : offers) {
            // Computed before match is tested, so that && cannot skip the hashing. If two open
            // offers share a code, the one with the lower id is taken.
            const bool same = sameCode(code, offer.salt, offer.hash);
            if (same && !match)
                match = &offer;
        }
        if (!match) {
            // A guess at each of them.
            SQLite::Statement count(db, std::string("UPDATE pairing_offers SET failed_attempts = "
                                                    "failed_attempts + 1 WHERE ") +
                                            kOpenOffers);
            // The same bounds as in openOffers, so the offers just compared are the ones counted.
            // Two offers at 19 and 3 misses go to 20 and 4, and the first is then closed, since 20
            // < 20 is false.
            count.bind(1, now);
            count.bind(2, kMaxWrongCodes);
            count.exec();
            // The miss that closes the last open offer still gets this plain answer; only the next
            // code is told stoppedByGuesses.
            return {};
        }
        // The joining device stays unconfirmed until it revealed its nonce and the user compared
        // the check code here.
        const auto deviceId =
            LinkedDeviceRepository::link(db, deviceName, ed25519, x25519, {}, match->purpose);
        // Drawn only now that the joining device's commitment is here, so that device could not
        // pick its own nonce to suit this one. The stored and the returned nonce must be the same
        // bytes, because the reveal is checked against the stored one.
        std::vector<std::uint8_t> nonce(base::kPairingNonceSize);
        randombytes_buf(nonce.data(), nonce.size());
        LinkedDeviceRepository::awaitReveal(db, deviceId, commitment, nonce);
        // Part of the same write as the link, so an offer cannot link a second device.
        SQLite::Statement use(db, "UPDATE pairing_offers SET used_at = ?, used_by_device = ? "
                                  "WHERE id = ?");
        use.bind(1, store::utcNowText());
        use.bind(2, deviceId);
        use.bind(3, match->id);
        use.exec();
        return {PairingRedeemed{deviceId, match->deviceName, match->libraryUuid, match->purpose,
                                std::move(nonce)}};
    });
}

// Used and ended offers are searched too, as long as their rows are kept. The order of the tests
// decides when several hold: a used offer stays "used" after its time is over, and one with 20
// misses stays "guessed".
std::optional<PairingOfferState> PairingOffers::state(std::string_view code, std::int64_t now) const
{
    crypto::ensureSodium();
    return db_.read([&](SQLite::Database& db) -> std::optional<PairingOfferState> {
        SQLite::Statement stmt(db, "SELECT code_salt, code_hash, used_at IS NOT NULL, "
                                   "failed_attempts, expires_at FROM pairing_offers "
                                   "ORDER BY id DESC");
        while (stmt.executeStep()) {
            if (!sameCode(code, blobOf(stmt.getColumn(0)), blobOf(stmt.getColumn(1))))
                continue;
            if (stmt.getColumn(2).getInt() != 0)
                return PairingOfferState::used;
            if (stmt.getColumn(3).getInt() >= kMaxWrongCodes)
                return PairingOfferState::guessed;
            if (stmt.getColumn(4).getInt64() <= now)
                return PairingOfferState::expired;
            return PairingOfferState::open;
        }
        return std::nullopt;
    });
}

} // namespace vellumora::core::devices
