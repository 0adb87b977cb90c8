#pragma once

#include "core/hub/secret_text.h"
#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::core::account {

// The local API has one user, the owner of this installation.
inline constexpr int kOwnerUserId = 1;

// The optional local account of the local API: one user name with its password, kept as an
// Argon2id verifier (libsodium's crypto_pwhash_str) in the settings, and optionally a two-factor
// secret kept sealed (SealedSettings). Without an account nobody can log in: the local API hands
// out no session for an arbitrary password.
class LocalAccount
{
public:
    enum class Check { NoAccount, Refused, Accepted };

    explicit LocalAccount(store::Database& db) : db_(db) {}

    std::optional<std::string> username() const;
    // Creates the account or replaces its name and password; drops a two-factor secret that was
    // set for the old password.
    void setPassword(const std::string& username, const hub::SecretText& password);
    // The owner's change of name and password once the current password passed: two-factor
    // authentication stays as it was. NoAccount or Refused change nothing.
    Check changePassword(const hub::SecretText& current, const std::string& username,
                         const hub::SecretText& password);
    // Removes the account and its two-factor secrets once `password` passed.
    Check remove(const hub::SecretText& password);
    // Removes the account and its two-factor secrets without a password: only for the full reset,
    // which the owner runs on this installation itself.
    void forget();
    // The name and the password together; a wrong name and a wrong password look the same.
    Check checkPassword(const std::string& username, const hub::SecretText& password) const;

    bool twoFactorEnabled() const;
    // A new secret waiting for confirmation (it replaces one that was waiting). CoreError when
    // there is no account.
    std::string beginTwoFactor();
    // Turns two-factor authentication on when `secret` is the one waiting and `code` is its
    // current code.
    enum class Confirm { NothingWaiting, WrongCode, Enabled };
    Confirm confirmTwoFactor(const hub::SecretText& secret, const std::string& code,
                             std::int64_t unixSeconds);
    // The current code of the confirmed secret.
    bool checkCode(const std::string& code, std::int64_t unixSeconds) const;

private:
    store::Database& db_;
};

} // namespace vellumora::core::account
