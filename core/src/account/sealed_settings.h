#pragma once

#include "core/hub/secret_text.h"
#include "core/store/database.h"

#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>

namespace vellumora::core::account {

// Settings that hold a secret (an outside service's API key, a two-factor secret) are stored
// sealed: XChaCha20-Poly1305 with the network credential key file beside the database (see
// hub::HubCredentialVault), the setting's key as associated data, the sealed bytes as base64.
// A copy of the database without the key file reveals none of them.
class SealedSettings
{
public:
    explicit SealedSettings(const store::Database& db);

    // Inside the caller's write transaction.
    void write(SQLite::Database& connection, const std::string& key,
               const hub::SecretText& secret) const;
    void erase(SQLite::Database& connection, const std::string& key) const;
    // Nothing when the setting is absent or cannot be opened (the key file went missing or the
    // value was altered).
    std::optional<hub::SecretText> read(SQLite::Database& connection, const std::string& key) const;

private:
    std::filesystem::path keyFile_;
};

// Plain text settings inside the caller's transaction.
std::optional<std::string> readSetting(SQLite::Database& connection, const std::string& key);
void writeSetting(SQLite::Database& connection, const std::string& key, const std::string& value);
void eraseSetting(SQLite::Database& connection, const std::string& key);

} // namespace vellumora::core::account
