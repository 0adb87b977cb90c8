#include "core/store/schema/schema_steps.h"

namespace vellumora::core::store::schema {

// An identity that could not be decrypted is moved here when a new one replaces it, with the
// path of the copy kept of the key file it was sealed under: restoring the right key file brings
// the old identity back instead of losing it. Not user data: no watermark or log triggers.
std::string identityArchiveStep()
{
    return R"SQL(
CREATE TABLE identity_archive (
    id             INTEGER PRIMARY KEY AUTOINCREMENT,
    library_uuid   TEXT NOT NULL,
    format         INTEGER NOT NULL,
    ed25519_public BLOB NOT NULL,
    x25519_public  BLOB NOT NULL,
    nonce          BLOB NOT NULL,
    sealed_secrets BLOB NOT NULL,
    created_at     TEXT NOT NULL,
    archived_at    TEXT NOT NULL,
    key_file_copy  TEXT
);
)SQL";
}

} // namespace vellumora::core::store::schema
