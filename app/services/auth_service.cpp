/*
 * Credentials live as named text entries in one process-wide store, which the methods reach
 * through a shared handle and await for each read, write or removal. The library UUID is also
 * cached in memory: a request tries the cache, then joins a lookup already running, and only then
 * goes to the store. Password checks build on one another, since changing or removing a password
 * first passes through verification, and the costly hashing runs off the event loop. The shared
 * state has no lock of its own, so the order of steps around each await matters.
 */
#include "services/auth_service.h"

#include "platform/secure_store/keychain_secure_store.h"
#include "services/preference_store.h"
#include "utils/async/off_loop.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QDebug>
#include <QObject>
#include <QThreadPool>

#include <sodium.h>

namespace vellumora {

namespace {

// The outcome of one read-or-create of the library UUID, shared by every caller that arrives
// while it runs.
class UuidRequest : public QObject
{
    Q_OBJECT

public:
    // Set before the signal goes out, so a caller that finds it true must not wait for a signal
    // that has already been emitted.
    bool settled = false;
    // Meaningful only once settled with no error; an empty text is a possible result.
    QString value;
    std::exception_ptr error;

signals:
    // Emitted once, for success and failure alike; waiters then look at the error first.
    void done();
};

struct AuthState
{
    // Null until the first use and again after a reset; the handle function fills it on demand.
    std::shared_ptr<SecureStore> storage;
    // No value means not looked up yet, which differs from a cached empty text.
    std::optional<QString> cachedUuid;
    // Set while a lookup runs, so that simultaneous callers join it instead of each creating a
    // UUID.
    std::shared_ptr<UuidRequest> pending;
};

AuthState& state()
{
    static AuthState s;
    return s;
}

// The store as a shared handle, so that an operation in flight keeps the store it started with.
std::shared_ptr<SecureStore> handle()
{
    auto& s = state();
    // A store installed beforehand through setStorage is kept, so the keychain store is then never
    // constructed.
    if (!s.storage) {
        s.storage = std::make_shared<KeychainSecureStore>();
    }
    return s.storage;
}

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Must run before any other libsodium call. The result is held in a static, so initialisation is
// tried once and a failure makes every later call throw too.
void ensureSodium()
{
    static const int ready = sodium_init();
    if (ready < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

// Holds a password's bytes and wipes them however the scope ends.
class SecretBytes
{
public:
    explicit SecretBytes(const QString& text) : bytes_(text.toUtf8()) {}
    // sodium_memzero is used because a plain memset on a buffer about to be freed may be optimised
    // away.
    ~SecretBytes() { sodium_memzero(bytes_.data(), static_cast<size_t>(bytes_.size())); }
    // QByteArray shares its buffer between copies, and data() would detach before the wipe,
    // leaving the shared bytes uncleared; copying is therefore forbidden.
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    const char* data() const { return bytes_.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(bytes_.size()); }

private:
    QByteArray bytes_;
};

// Argon2id with a fresh salt; the text carries the salt and the costs with the hash (empty when
// hashing failed). The slow derivation runs off the event loop; the password's bytes are wiped
// there.
QCoro::Task<QString> deriveVerifier(const QString& password)
{
    ensureSodium();
    // The password is captured by value because the work may outlive the caller's reference.
    return runOffLoop<QString>([password] {
        const SecretBytes secret(password);
        // The buffer size includes the terminating zero, and the conversion below stops at the
        // first zero, so unused padding never reaches the stored text.
        QByteArray out(crypto_pwhash_STRBYTES, '\0');
        if (crypto_pwhash_str(out.data(), secret.data(), secret.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
            return QString();
        }
        return QString::fromLatin1(out.constData());
    });
}

QCoro::Task<bool> matchesVerifier(const QString& verifier, const QString& password)
{
    ensureSodium();
    // The salt and costs are read back from the stored text, so a verifier made with other cost
    // settings would still be checked correctly.
    return runOffLoop<bool>([stored = verifier.toLatin1(), password] {
        const SecretBytes secret(password);
        // The comparison inside is constant-time.
        return crypto_pwhash_str_verify(stored.constData(), secret.data(), secret.size()) == 0;
    });
}

} // namespace

// The marker followed by 128 random bits (base64url, no padding): a token that nobody can guess
// from the time it was made.
static QString randomSessionToken(const char* prefix)
{
    ensureSodium();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // Sixteen bytes encode to 24 base64 characters, of which two are padding, so 22 follow the
    // marker.
    const QByteArray random =
        QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    sodium_memzero(bytes, sizeof bytes);
    return key(prefix) + QString::fromLatin1(random);
}

QString AuthService::newAutoLoginToken()
{
    return randomSessionToken(kAutoLoginTokenPrefix);
}

QString AuthService::newLocalSessionToken()
{
    return randomSessionToken(kLocalSessionTokenPrefix);
}

QString AuthService::generateUuidV4()
{
    ensureSodium();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // Keeps the low four random bits and forces the high four: 0xAB becomes 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    // Forces the top two bits to 10, so this group starts with 8, 9, a or b: 0xFF becomes 0xBF.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC variant
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(bytes), 16).toHex();
    return QString::fromLatin1(hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' +
                               hex.mid(16, 4) + '-' + hex.mid(20, 12));
}

SecureStore& AuthService::storage()
{
    // The reference lasts only while the shared state or another handle holds this store;
    // replacing the store may end it.
    return *handle();
}

void AuthService::setStorage(std::shared_ptr<SecureStore> store)
{
    // Reset comes first so that a UUID cached from the former store is not served alongside the
    // new one.
    resetForTests();
    state().storage = std::move(store);
}

void AuthService::resetForTests()
{
    auto& s = state();
    s.storage.reset();
    s.cachedUuid.reset();
    s.pending.reset();
}

QCoro::Task<QString> AuthService::getOrCreateLibraryUuid()
{
    auto& s = state();
    // Copies: QCoro's co_return moves from an lvalue, which would empty the shared value.
    if (s.cachedUuid) {
        co_return QString(*s.cachedUuid);
    }
    // The local copy keeps the request alive across the wait, since its creator drops the shared
    // pointer before signalling.
    if (auto pending = s.pending) {
        if (!pending->settled) {
            co_await qCoro(pending.get(), &UuidRequest::done);
        }
        if (pending->error) {
            std::rethrow_exception(pending->error);
        }
        co_return QString(pending->value);
    }

    auto request = std::make_shared<UuidRequest>();
    // Published before the first await; otherwise a second caller arriving during the read could
    // generate a different UUID.
    s.pending = request;
    try {
        // One handle serves both the read and the write, so they reach the same store even if it
        // is replaced in between.
        const auto store = handle();
        const auto stored = co_await store->read(key(kLibraryUuid));
        QString uuid;
        if (stored) {
            uuid = *stored; // an empty text counts as stored
        } else {
            uuid = generateUuidV4();
            // Written before it is cached: if the write throws, nothing is remembered and the next
            // call starts over.
            co_await store->write(key(kLibraryUuid), uuid);
        }
        s.cachedUuid = uuid;
        request->value = uuid;
    } catch (...) {
        // Held rather than thrown at once, so that the waiters are released and receive the same
        // error.
        request->error = std::current_exception();
    }
    // A reset during the awaits may have let another request take this place, and that one must
    // not be cleared.
    if (s.pending == request) {
        s.pending.reset();
    }
    request->settled = true;
    emit request->done();
    if (request->error) {
        std::rethrow_exception(request->error);
    }
    co_return QString(request->value);
}

QCoro::Task<void> AuthService::setLibraryUuid(QString uuid)
{
    co_await handle()->write(key(kLibraryUuid), uuid);
    // Reached only when the write succeeded; on failure the former cached value stays and the
    // error goes to the caller.
    state().cachedUuid = uuid;
}

QCoro::Task<void> AuthService::setLibraryUuidDualWrite(QString uuid)
{
    try {
        co_await handle()->write(key(kLibraryUuid), uuid);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral(
                                  "setLibraryUuidDualWrite: secure store write failed: ") +
                                  QString::fromUtf8(e.what());
    }
    // A separate try, so a failure in the protected store does not keep the preference copy from
    // being written.
    try {
        PreferenceStore::instance().setString(key(kFallbackLibraryUuidPref), uuid);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("setLibraryUuidDualWrite: prefs write failed: ") +
                                  QString::fromUtf8(e.what());
    }
    // Cached even when a write failed, so this process goes on with the new identity.
    state().cachedUuid = uuid;
}

QCoro::Task<void> AuthService::clearLibraryUuidBothStores()
{
    try {
        co_await handle()->remove(key(kLibraryUuid));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral(
                                  "clearLibraryUuidBothStores: secure store delete failed: ") +
                                  QString::fromUtf8(e.what());
    }
    try {
        PreferenceStore::instance().remove(key(kFallbackLibraryUuidPref));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("clearLibraryUuidBothStores: prefs delete failed: ") +
                                  QString::fromUtf8(e.what());
    }
    state().cachedUuid.reset();
}

QCoro::Task<std::optional<QString>> AuthService::getToken()
{
    co_return co_await handle()->read(key(kAuthToken));
}

QCoro::Task<void> AuthService::saveToken(QString token)
{
    co_await handle()->write(key(kAuthToken), std::move(token));
}

QCoro::Task<bool> AuthService::isLoggedIn()
{
    const auto token = co_await getToken();
    // Only presence counts; the token's content is not examined.
    co_return token.has_value();
}

QCoro::Task<std::optional<QString>> AuthService::getUsername()
{
    co_return co_await handle()->read(key(kUsername));
}

QCoro::Task<void> AuthService::saveUsername(QString username)
{
    co_await handle()->write(key(kUsername), std::move(username));
}

QCoro::Task<void> AuthService::saveUserId(qint64 userId)
{
    co_await handle()->write(key(kUserId), QString::number(userId));
}

QCoro::Task<void> AuthService::saveLibraryId(qint64 libraryId)
{
    co_await handle()->write(key(kLibraryId), QString::number(libraryId));
}

QCoro::Task<std::optional<qint64>> AuthService::getLibraryId()
{
    const auto stored = co_await handle()->read(key(kLibraryId));
    if (!stored) {
        co_return std::nullopt;
    }
    bool ok = false;
    // The whole text must parse: "42" gives 42, while "42a" gives none.
    const qint64 id = stored->toLongLong(&ok);
    co_return ok ? std::optional<qint64>(id) : std::nullopt;
}

QCoro::Task<std::optional<qint64>> AuthService::storedLibraryId()
{
    AuthService auth;
    co_return co_await auth.getLibraryId();
}

QCoro::Task<std::optional<QString>> AuthService::getHubWriteToken()
{
    co_return co_await handle()->read(key(kHubWriteToken));
}

QCoro::Task<void> AuthService::saveHubWriteToken(QString token)
{
    co_await handle()->write(key(kHubWriteToken), std::move(token));
}

QCoro::Task<void> AuthService::deleteHubWriteToken()
{
    co_await handle()->remove(key(kHubWriteToken));
}

QCoro::Task<std::optional<QString>> AuthService::getHubRecoveryCode()
{
    co_return co_await handle()->read(key(kHubRecoveryCode));
}

QCoro::Task<void> AuthService::saveHubRecoveryCode(QString code)
{
    co_await handle()->write(key(kHubRecoveryCode), std::move(code));
}

QCoro::Task<std::optional<QString>> AuthService::getAutoBackupPassphrase()
{
    co_return co_await handle()->read(key(kAutoBackupPassphrase));
}

QCoro::Task<void> AuthService::saveAutoBackupPassphrase(QString passphrase)
{
    co_await handle()->write(key(kAutoBackupPassphrase), std::move(passphrase));
}

QCoro::Task<bool> AuthService::hasPasswordSet()
{
    const auto verifier = co_await handle()->read(key(kLocalPasswordHash));
    co_return verifier.has_value();
}

QCoro::Task<void> AuthService::savePassword(QString password)
{
    auto hashing = deriveVerifier(password);
    const QString verifier = co_await std::move(hashing);
    // Throwing before the write leaves any earlier password in force.
    if (verifier.isEmpty()) {
        throw std::runtime_error("Password hashing failed");
    }
    co_await handle()->write(key(kLocalPasswordHash), verifier);
}

QCoro::Task<bool> AuthService::verifyPassword(QString password)
{
    const auto verifier = co_await handle()->read(key(kLocalPasswordHash));
    // With no password set any input passes, so changePassword can also set a first password and
    // removePassword succeeds.
    if (!verifier) {
        co_return true;
    }
    auto matching = matchesVerifier(*verifier, password);
    co_return co_await std::move(matching);
}

QCoro::Task<bool> AuthService::changePassword(QString oldPassword, QString newPassword)
{
    const bool verified = co_await verifyPassword(std::move(oldPassword));
    if (!verified) {
        co_return false;
    }
    // If hashing throws here, the old verifier is still stored and the old password keeps working.
    co_await savePassword(std::move(newPassword));
    co_return true;
}

QCoro::Task<bool> AuthService::removePassword(QString password)
{
    const bool verified = co_await verifyPassword(std::move(password));
    if (!verified) {
        co_return false;
    }
    co_await handle()->remove(key(kLocalPasswordHash));
    co_return true;
}

QCoro::Task<void> AuthService::logout()
{
    const auto store = handle();
    // The library UUID is not in this list, so the installation keeps its identity after a logout.
    for (const char* name : {kAuthToken, kUsername, kUserId, kLibraryId}) {
        co_await store->remove(key(name));
    }
}

QCoro::Task<void> AuthService::clearAll()
{
    const auto store = handle();
    for (const char* name : {kAuthToken, kUsername, kUserId, kLibraryId, kLibraryUuid,
                             kHubWriteToken, kLocalPasswordHash}) {
        co_await store->remove(key(name));
    }
    // The removed UUID is not handed out again from memory: the next read makes a new one.
    state().cachedUuid.reset();
}

} // namespace vellumora

#include "auth_service.moc"
