#include "core/core_context.h"

#include "core/backup/backup_restorer.h"
#include "core/backup/cover_files.h"
#include "core/base/core_error.h"
#include "core/base/stream_sinks.h"
#include "core/hub/follow_events.h"
#include "core/hub/hub_address.h"
#include "core/peers/peer_exchange.h"
#include "core/peers/search/catalogue_write_behind.h"
#include "core/peers/search/peer_profile_read.h"
#include "core/store/library/library_data.h"
#include "core/store/library/settings_repository.h"
#include "core/store/schema_migrations.h"
#include "protocol/calls/system_calls.h"

#include <thread>

namespace vellumora::core {

namespace {
constexpr const char* kLibraryNameKey = "library_name";
} // namespace

CoreContext& CoreContext::instance()
{
    // Never destroyed: worker threads may still run calls during static destruction.
    static auto* context = new CoreContext();
    return *context;
}

namespace {

// The library change stream: whoever changed the catalogue (the local API, a linked device, a
// peer's return of a loan, a restore), the screens that show it hear of it.
void publishLibraryChange(store::Database& db)
{
    constexpr auto stream = protocol::SubscribeLibraryChanges::functionId;
    if (StreamSinks::instance().count(stream) == 0)
        return;
    StreamSinks::instance().publish(
        stream, protocol::CoreLibraryChangedEvent{store::LibraryData(db).changeWatermark()});
}

std::shared_ptr<store::Database> openTellingChanges(const std::filesystem::path& file)
{
    auto db = store::Database::open(file);
    db->onCatalogueChange(&publishLibraryChange);
    return db;
}

} // namespace

std::string CoreContext::initBackend(const std::string& dbPath)
{
    if (dbPath.empty())
        throw CoreError("A database path is required");
    const std::filesystem::path file = std::filesystem::absolute(dbPath).lexically_normal();
    std::unique_lock lock(mutex_);
    gateOpened_.wait(lock, [this] { return !gateClosed_; });
    if (database_ && database_->file() == file)
        return "Backend already initialized: " + file.string();
    // A restore into this library that stopped half-way leaves none of the archive's covers,
    // and no staging folder of the archive beside the library.
    backup::recoverCoverInstall(backup::coverJournalFor(file));
    backup::removeRestoreLeftovers(file);
    auto opened = openTellingChanges(file);
    database_ = std::move(opened);
    identity_.reset();
    // Connection requests that arrive through the relay become pending peers.
    peers::installPeerRelayHandlers();
    // Follow events the hub drops into the mailbox become notifications.
    hub::installFollowEventHandlers();
    return "Backend initialized: " + file.string() + " (schema_version " +
           std::to_string(store::latestSchemaVersion()) + ")";
}

std::shared_ptr<store::Database> CoreContext::database() const
{
    std::unique_lock lock(mutex_);
    gateOpened_.wait(lock, [this] { return !gateClosed_; });
    if (!database_)
        throw CoreError("The core is not initialized: call initBackend first");
    return database_;
}

void CoreContext::withDatabaseClosed(const std::filesystem::path& file,
                                     const std::function<void()>& swap,
                                     const std::function<void()>& undo,
                                     std::chrono::milliseconds drainTimeout)
{
    const auto target = std::filesystem::absolute(file).lexically_normal();
    std::unique_lock lock(mutex_);
    gateOpened_.wait(lock, [this] { return !gateClosed_; });
    gateClosed_ = true;
    std::shared_ptr<store::Database> held;
    if (database_ && database_->file() == target)
        held = std::move(database_);
    lock.unlock();

    // Whatever happens below, the gate opens again with a database in place when there is one.
    std::shared_ptr<store::Database> reopened;
    struct OpenGate
    {
        CoreContext& context;
        std::shared_ptr<store::Database>& database;
        ~OpenGate()
        {
            {
                std::lock_guard lock(context.mutex_);
                if (database)
                    context.database_ = std::move(database);
                context.gateClosed_ = false;
            }
            context.gateOpened_.notify_all();
        }
    } openGate{*this, reopened};

    if (!held) {
        swap();
        return;
    }
    // Catalogue work queued for it would write into the file being replaced.
    peers::PeerProfileRead::forget(*held);
    peers::CatalogueWriteBehind::forget(*held);
    // Nobody can take the database any more; wait until the calls that hold it let it go. Only
    // this copy left means nobody else can get one either.
    const auto deadline = std::chrono::steady_clock::now() + drainTimeout;
    while (held.use_count() > 1) {
        if (std::chrono::steady_clock::now() >= deadline) {
            reopened = std::move(held);
            throw CoreError("The library is busy: other work still uses the database, try again "
                            "in a moment");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    held.reset(); // closes every connection; the last one folds the write-ahead log into the file

    try {
        swap();
    } catch (...) {
        // The swap puts back what it changed before it throws: open the file as it is now.
        try {
            reopened = openTellingChanges(target);
        } catch (const std::exception&) {
            // The swap's own error says more; calls answer that the core is not initialised.
        }
        throw;
    }
    try {
        reopened = openTellingChanges(target);
    } catch (...) {
        if (!undo)
            throw;
        undo();
        reopened = openTellingChanges(target);
        throw;
    }
    // The file in place is another catalogue.
    publishLibraryChange(*reopened);
}

std::filesystem::path CoreContext::dataDir() const
{
    return database()->file().parent_path();
}

std::filesystem::path CoreContext::identityKeyFile() const
{
    const auto file = database()->file();
    return file.parent_path() / (file.stem().string() + "-identity.key");
}

void CoreContext::setHubUrl(const std::string& url)
{
    // Tokens and recovery codes cross this connection: only https leaves the machine.
    if (!hub::isAcceptableHubAddress(url))
        throw CoreError("The hub address must be an https address with a host (http only for "
                        "this machine): " +
                        url);
    std::lock_guard lock(mutex_);
    hubUrl_ = url;
}

std::optional<std::string> CoreContext::hubUrl() const
{
    std::lock_guard lock(mutex_);
    return hubUrl_;
}

void CoreContext::setLibraryName(const std::string& name)
{
    auto db = database();
    store::SettingsRepository(*db).set(kLibraryNameKey, name);
}

std::optional<std::string> CoreContext::libraryName() const
{
    auto db = database();
    return store::SettingsRepository(*db).get(kLibraryNameKey);
}

crypto::PublicIdentity CoreContext::initIdentity(const std::string& libraryUuid, bool& created)
{
    return useIdentity([&](crypto::IdentityService& service) {
        return service.loadOrCreate(libraryUuid, created);
    });
}

crypto::PublicIdentity CoreContext::regenerateIdentity(const std::string& libraryUuid,
                                                       bool& replaced)
{
    return useIdentity([&](crypto::IdentityService& service) {
        return service.regenerate(libraryUuid, replaced);
    });
}

crypto::PublicIdentity
CoreContext::useIdentity(const std::function<crypto::PublicIdentity(crypto::IdentityService&)>& get)
{
    auto db = database();
    crypto::IdentityService service(*db, identityKeyFile());
    auto identity = get(service);
    std::lock_guard lock(mutex_);
    identity_ = identity;
    return identity;
}

std::optional<crypto::PublicIdentity> CoreContext::identity() const
{
    std::lock_guard lock(mutex_);
    return identity_;
}

std::string CoreContext::openBlob(const std::string& sealedBase64) const
{
    const auto current = identity();
    if (!current)
        throw CoreError("This library has no identity yet: call initIdentityFfi first");
    auto db = database();
    crypto::IdentityService service(*db, identityKeyFile());
    return service.open(*current, sealedBase64);
}

void CoreContext::reset()
{
    // Catalogue copies a search read are stored before the database closes.
    peers::PeerProfileRead::drain();
    peers::CatalogueWriteBehind::drain();
    std::lock_guard lock(mutex_);
    database_.reset();
    hubUrl_.reset();
    identity_.reset();
}

} // namespace vellumora::core
