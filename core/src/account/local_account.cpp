#include "core/account/local_account.h"

#include "core/account/sealed_settings.h"
#include "core/account/totp.h"
#include "core/base/core_error.h"
#include "core/crypto/sodium_support.h"

#include <sodium.h>

namespace vellumora::core::account {

namespace {

constexpr const char* kUsername = "local_account_username";
constexpr const char* kPasswordHash = "local_account_password_hash";
constexpr const char* kTotpSecret = "local_account_totp_secret";
constexpr const char* kTotpPending = "local_account_totp_pending";

bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The Argon2id verifier of a new password.
std::string passwordVerifier(const std::string& username, const hub::SecretText& password)
{
    if (username.empty() || password.empty())
        throw CoreError("The user name and the password must not be empty");
    crypto::ensureSodium();
    std::string hash(crypto_pwhash_STRBYTES, '\0');
    if (crypto_pwhash_str(hash.data(), password.reveal().data(), password.reveal().size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw CoreError("Not enough memory to hash the password");
    hash.resize(std::char_traits<char>::length(hash.c_str()));
    return hash;
}

} // namespace

std::optional<std::string> LocalAccount::username() const
{
    return db_.read([](SQLite::Database& db) -> std::optional<std::string> {
        if (!readSetting(db, kPasswordHash))
            return std::nullopt;
        return readSetting(db, kUsername);
    });
}

void LocalAccount::setPassword(const std::string& username, const hub::SecretText& password)
{
    const auto hash = passwordVerifier(username, password);
    db_.write([&](SQLite::Database& db) {
        writeSetting(db, kUsername, username);
        writeSetting(db, kPasswordHash, hash);
        eraseSetting(db, kTotpSecret);
        eraseSetting(db, kTotpPending);
    });
}

LocalAccount::Check LocalAccount::changePassword(const hub::SecretText& current,
                                                 const std::string& username,
                                                 const hub::SecretText& password)
{
    const auto name = this->username();
    if (!name)
        return Check::NoAccount;
    const auto check = checkPassword(*name, current);
    if (check != Check::Accepted)
        return check;
    const auto hash = passwordVerifier(username, password);
    db_.write([&](SQLite::Database& db) {
        writeSetting(db, kUsername, username);
        writeSetting(db, kPasswordHash, hash);
    });
    return Check::Accepted;
}

LocalAccount::Check LocalAccount::remove(const hub::SecretText& password)
{
    const auto name = username();
    if (!name)
        return Check::NoAccount;
    const auto check = checkPassword(*name, password);
    if (check != Check::Accepted)
        return check;
    forget();
    return Check::Accepted;
}

void LocalAccount::forget()
{
    db_.write([](SQLite::Database& db) {
        for (const char* key : {kUsername, kPasswordHash, kTotpSecret, kTotpPending})
            eraseSetting(db, key);
    });
}

LocalAccount::Check LocalAccount::checkPassword(const std::string& username,
                                                const hub::SecretText& password) const
{
    const auto [name, hash] = db_.read([](SQLite::Database& db) {
        return std::make_pair(readSetting(db, kUsername), readSetting(db, kPasswordHash));
    });
    if (!name || !hash)
        return Check::NoAccount;
    crypto::ensureSodium();
    // The hash is checked whatever the name, so that a wrong name takes as long as a wrong
    // password.
    const bool passwordOk = crypto_pwhash_str_verify(hash->c_str(), password.reveal().data(),
                                                     password.reveal().size()) == 0;
    return passwordOk && sameText(*name, username) ? Check::Accepted : Check::Refused;
}

bool LocalAccount::twoFactorEnabled() const
{
    return db_.read([](SQLite::Database& db) { return readSetting(db, kTotpSecret).has_value(); });
}

std::string LocalAccount::beginTwoFactor()
{
    if (!username())
        throw CoreError("No local account is set up on this installation");
    hub::SecretText secret(Totp::newSecret());
    const SealedSettings sealed(db_);
    db_.write([&](SQLite::Database& db) { sealed.write(db, kTotpPending, secret); });
    return secret.reveal();
}

LocalAccount::Confirm LocalAccount::confirmTwoFactor(const hub::SecretText& secret,
                                                     const std::string& code,
                                                     std::int64_t unixSeconds)
{
    const SealedSettings sealed(db_);
    return db_.write([&](SQLite::Database& db) {
        const auto pending = sealed.read(db, kTotpPending);
        if (!pending || !sameText(pending->reveal(), secret.reveal()))
            return Confirm::NothingWaiting;
        if (!Totp::verify(pending->reveal(), code, unixSeconds))
            return Confirm::WrongCode;
        sealed.write(db, kTotpSecret, *pending);
        sealed.erase(db, kTotpPending);
        return Confirm::Enabled;
    });
}

bool LocalAccount::checkCode(const std::string& code, std::int64_t unixSeconds) const
{
    const SealedSettings sealed(db_);
    const auto secret =
        db_.read([&](SQLite::Database& db) { return sealed.read(db, kTotpSecret); });
    return secret && Totp::verify(secret->reveal(), code, unixSeconds);
}

} // namespace vellumora::core::account
