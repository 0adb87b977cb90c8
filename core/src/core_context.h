#pragma once

#include "crypto/identity_service.h"
#include "store/database.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vellumora::core {

// The core's process-wide state: the open database, the data folder beside it, the hub address,
// the library's display name and the library's identity. initBackend() creates it; anything that
// needs the database before that answers a CoreError saying so.
//
// Handlers take what they need at the start of a call (database() hands out a shared pointer), so
// a re-initialisation or reset never pulls the file from under a running call.
class CoreContext
{
public:
    static CoreContext& instance();

    // Opens the database at `dbPath` (creating it and its folder), or keeps it when it is already
    // open there; answers a status text. Another path closes the old file and opens the new one.
    std::string initBackend(const std::string& dbPath);

    // The open database; throws CoreError when initBackend has not succeeded yet.
    std::shared_ptr<store::Database> database() const;
    // The folder that holds the database (covers, keys and other files of the library live there).
    std::filesystem::path dataDir() const;

    // Keeps the hub's base address; throws CoreError unless it is an http or https address.
    void setHubUrl(const std::string& url);
    std::optional<std::string> hubUrl() const;

    // Stores the library's display name (it survives restarts).
    void setLibraryName(const std::string& name);
    std::optional<std::string> libraryName() const;

    // The identity of this library (see crypto::IdentityService). initIdentity() makes it the
    // current one.
    crypto::PublicIdentity initIdentity(const std::string& libraryUuid, bool& created);
    crypto::PublicIdentity regenerateIdentity(const std::string& libraryUuid, bool& replaced);
    std::optional<crypto::PublicIdentity> identity() const;
    // Opens a blob sealed for the current identity; CoreError when there is none.
    std::string openBlob(const std::string& sealedBase64) const;

    // Forgets everything (the files stay), as in a fresh process. For tests.
    void reset();

private:
    CoreContext() = default;
    std::filesystem::path identityKeyFile() const;
    // Runs `get` on the library's identity service and makes its answer the current identity.
    crypto::PublicIdentity
    useIdentity(const std::function<crypto::PublicIdentity(crypto::IdentityService&)>& get);

    mutable std::mutex mutex_;
    std::shared_ptr<store::Database> database_;
    std::optional<std::string> hubUrl_;
    std::optional<crypto::PublicIdentity> identity_;
};

} // namespace vellumora::core
