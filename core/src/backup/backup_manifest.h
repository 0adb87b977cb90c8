#pragma once

#include "core/backup/library_counts.h"

#include <cstdint>
#include <string>

namespace vellumora::core::backup {

// What an archive says about itself, stored in clear at its start (and authenticated with its
// content): enough for the restore wizard to show and check it before asking for the secret.
struct BackupManifest
{
    std::string formatVersion;
    std::int64_t schemaVersion = 0;
    std::string exportedAt; // RFC 3339, UTC
    std::string libraryUuid;
    bool identityIncluded = false;
    std::string unlockKind; // "recovery_code" or "passphrase"
    std::string appVersion;
    LibraryCounts counts;
    std::int64_t coversCount = 0;
    std::string dbSha256; // of the database file inside the archive, lower-case hexadecimal
    std::int64_t dbSizeBytes = 0;

    std::string toJson() const;
    // Throws CoreError naming what is missing or malformed.
    static BackupManifest fromJson(const std::string& json);
};

// The counts of a manifest into a bridge record that names them alike.
template <class Record> void copyCounts(const BackupManifest& manifest, Record& record)
{
    record.booksCount = manifest.counts.books;
    record.copiesCount = manifest.counts.copies;
    record.loansCount = manifest.counts.loans;
    record.contactsCount = manifest.counts.contacts;
    record.authorsCount = manifest.counts.authors;
    record.tagsCount = manifest.counts.tags;
    record.collectionsCount = manifest.counts.collections;
    record.peersCount = manifest.counts.peers;
    record.salesCount = manifest.counts.sales;
    record.coversCount = manifest.coversCount;
}

// The version of the application that writes the archives.
const char* appVersion();

} // namespace vellumora::core::backup
