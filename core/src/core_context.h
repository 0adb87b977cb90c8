#pragma once

#include "core/crypto/identity_service.h"
#include "core/store/database.h"

#include <chrono>
#include <condition_variable>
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

    // The open database; throws CoreError when initBackend has not succeeded yet. Waits while
    // withDatabaseClosed has the database closed.
    std::shared_ptr<store::Database> database() const;

    // Runs `swap` while the database at `file` is closed, so that its file can be replaced whole
    // (a restore): a gate makes new calls wait in database(), the calls that already hold the
    // database get up to `drainTimeout` to finish with it, then it is closed, `swap` runs, and
    // the file is opened again. When it cannot be opened, `undo` runs and it is opened once more.
    // When another file (or none) is open, `swap` runs behind the gate and nothing is closed.
    // Throws CoreError, without running `swap`, when calls still hold the database at the end of
    // `drainTimeout`: the caller must not touch the file then.
    void withDatabaseClosed(const std::filesystem::path& file, const std::function<void()>& swap,
                            const std::function<void()>& undo,
                            std::chrono::milliseconds drainTimeout);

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
    // The key file that seals the identity's secret keys (beside the database).
    std::filesystem::path identityKeyPath() const { return identityKeyFile(); }

    // Forgets everything (the files stay), as in a fresh process. For tests.
    void reset();

private:
    CoreContext() = default;
    std::filesystem::path identityKeyFile() const;
    // Runs `get` on the library's identity service and makes its answer the current identity.
    crypto::PublicIdentity
    useIdentity(const std::function<crypto::PublicIdentity(crypto::IdentityService&)>& get);

    mutable std::mutex mutex_;
    // Closed while withDatabaseClosed works on the database's file.
    bool gateClosed_ = false;
    mutable std::condition_variable gateOpened_;
    std::shared_ptr<store::Database> database_;
    std::optional<std::string> hubUrl_;
    std::optional<crypto::PublicIdentity> identity_;
};

} // namespace vellumora::core
