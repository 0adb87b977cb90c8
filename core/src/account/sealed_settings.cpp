#include "core/account/sealed_settings.h"

#include "core/crypto/sodium_support.h"
#include "core/hub/hub_credential_vault.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::core::account {

namespace {

// The key file that seals the network credentials too ("<database name>-hub.key").
std::filesystem::path credentialKeyFile(const store::Database& db)
{
    const auto& file = db.file();
    return file.parent_path() / (file.stem().string() + "-hub.key");
}

std::string context(const std::string& key)
{
    return "setting:" + key;
}

} // namespace

std::optional<std::string> readSetting(SQLite::Database& connection, const std::string& key)
{
    SQLite::Statement query(connection, "SELECT value FROM settings WHERE key = ?");
    query.bind(1, key);
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getString();
}

void writeSetting(SQLite::Database& connection, const std::string& key, const std::string& value)
{
    SQLite::Statement upsert(connection, "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    upsert.bind(1, key);
    upsert.bind(2, value);
    upsert.exec();
}

void eraseSetting(SQLite::Database& connection, const std::string& key)
{
    SQLite::Statement erase(connection, "DELETE FROM settings WHERE key = ?");
    erase.bind(1, key);
    erase.exec();
}

SealedSettings::SealedSettings(const store::Database& db) : keyFile_(credentialKeyFile(db)) {}

void SealedSettings::write(SQLite::Database& connection, const std::string& key,
                           const hub::SecretText& secret) const
{
    const auto sealed = hub::HubCredentialVault(keyFile_).seal(secret, context(key));
    writeSetting(connection, key, crypto::toBase64(sealed.data(), sealed.size()));
}

void SealedSettings::erase(SQLite::Database& connection, const std::string& key) const
{
    eraseSetting(connection, key);
}

std::optional<hub::SecretText> SealedSettings::read(SQLite::Database& connection,
                                                    const std::string& key) const
{
    const auto stored = readSetting(connection, key);
    if (!stored)
        return std::nullopt;
    const auto sealed = crypto::fromBase64(*stored);
    if (!sealed)
        return std::nullopt;
    return hub::HubCredentialVault(keyFile_).open(*sealed, context(key));
}

} // namespace vellumora::core::account
