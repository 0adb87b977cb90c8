/*
 * Converts a backup manifest to JSON text and back. writeBackup serializes it twice, first with a
 * placeholder digest and again once the database is hashed; readManifest and the restore parse it.
 * Both directions spell out the keys, so renaming one here means renaming it in both. Parsing
 * checks the format name and the fields' presence and types, while the schema version and digest
 * are compared by the restore.
 */
#include "core/backup/backup_manifest.h"

#include "core/base/core_error.h"

#include <nlohmann/json.hpp>

#ifndef VELLUMORA_APP_VERSION
// The application and the core ship together; the build may pass the project version instead.
#define VELLUMORA_APP_VERSION "0.1.0"
#endif

namespace vellumora::core::backup {

namespace {
constexpr const char* kFormatName = "vellumora-backup";
} // namespace

const char* appVersion()
{
    return VELLUMORA_APP_VERSION;
}

std::string BackupManifest::toJson() const
{
    nlohmann::ordered_json countsJson = {
        {"books", this->counts.books},
        {"copies", this->counts.copies},
        {"loans", this->counts.loans},
        {"contacts", this->counts.contacts},
        {"authors", this->counts.authors},
        {"tags", this->counts.tags},
        {"collections", this->counts.collections},
        {"peers", this->counts.peers},
        {"sales", this->counts.sales},
        {"covers", coversCount},
    };
    // Keys keep this order and dump() adds no whitespace, so writeBackup's second text is as long
    // as its first: only db_sha256 differs, 64 zeros against 64 hex digits.
    nlohmann::ordered_json json = {
        {"format", kFormatName},
        {"format_version", formatVersion},
        {"schema_version", schemaVersion},
        {"exported_at", exportedAt},
        {"library_uuid", libraryUuid},
        {"identity_included", identityIncluded},
        {"unlock_kind", unlockKind},
        {"app_version", appVersion},
        {"counts", countsJson},
        {"db_sha256", dbSha256},
        {"db_size_bytes", dbSizeBytes},
    };
    return json.dump();
}

BackupManifest BackupManifest::fromJson(const std::string& text)
{
    // With exceptions off, malformed text gives a discarded value, which is not an object. That
    // test comes first because value() throws on anything but an object.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || json.value("format", "") != kFormatName)
        throw CoreError("The backup archive's manifest is unreadable");
    BackupManifest manifest;
    try {
        // at() throws on a missing key and get() on a wrong type; the catch below turns both into
        // CoreError.
        manifest.formatVersion = json.at("format_version").get<std::string>();
        manifest.schemaVersion = json.at("schema_version").get<std::int64_t>();
        manifest.exportedAt = json.at("exported_at").get<std::string>();
        manifest.libraryUuid = json.at("library_uuid").get<std::string>();
        manifest.identityIncluded = json.at("identity_included").get<bool>();
        manifest.unlockKind = json.at("unlock_kind").get<std::string>();
        manifest.appVersion = json.value("app_version", "");
        manifest.dbSha256 = json.at("db_sha256").get<std::string>();
        manifest.dbSizeBytes = json.value("db_size_bytes", std::int64_t{0});
        // Counts are for display: a kind an older writer did not know reads 0.
        const auto counts = json.value("counts", nlohmann::json::object());
        auto count = [&counts](const char* key) { return counts.value(key, std::int64_t{0}); };
        manifest.counts.books = count("books");
        manifest.counts.copies = count("copies");
        manifest.counts.loans = count("loans");
        manifest.counts.contacts = count("contacts");
        manifest.counts.authors = count("authors");
        manifest.counts.tags = count("tags");
        manifest.counts.collections = count("collections");
        manifest.counts.peers = count("peers");
        manifest.counts.sales = count("sales");
        // Stored among the counts in the JSON, though it is a field of the manifest itself.
        manifest.coversCount = count("covers");
    } catch (const nlohmann::json::exception& e) {
        throw CoreError(std::string("The backup archive's manifest is unreadable: ") + e.what());
    }
    return manifest;
}

} // namespace vellumora::core::backup
