#pragma once

#include "platform/secure_store/secure_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace vellumora {

// The installation's gateway to the protected credential store: the session token and user name,
// the server account's user and library ids, the library UUID, the hub write token and recovery
// code, the automatic-backup passphrase and the verifier of the optional local password.
// Instances carry no state: every instance sees the same store, the same cached library UUID and
// the same pending UUID request.
class AuthService
{
public:
    static constexpr const char* kAuthToken = "auth_token";
    static constexpr const char* kUsername = "username";
    static constexpr const char* kUserId = "user_id";
    static constexpr const char* kLibraryId = "library_id";
    static constexpr const char* kLibraryUuid = "library_uuid";
    static constexpr const char* kHubWriteToken = "hub_write_token";
    static constexpr const char* kHubRecoveryCode = "hub_recovery_code";
    static constexpr const char* kAutoBackupPassphrase = "auto_backup_passphrase";
    static constexpr const char* kLocalPasswordHash = "local_password_hash";
    // The preference copy of the library UUID, kept outside the protected store.
    static constexpr const char* kFallbackLibraryUuidPref = "auth_fallback_library_uuid";

    // Session tokens written by this installation itself begin with one of these markers,
    // followed by 128 random bits in base64url.
    static constexpr const char* kAutoLoginTokenPrefix = "local-auto-login-";
    static constexpr const char* kLocalSessionTokenPrefix = "local-session-";
    static QString newAutoLoginToken();
    static QString newLocalSessionToken();

    // A random version-4 UUID from the cryptographic random source, lower-case 8-4-4-4-12.
    static QString generateUuidV4();

    // The process-wide store: the OS credential store, made on first use.
    static SecureStore& storage();
    // Replaces the store and forgets the cached UUID and any pending request (tests).
    static void setStorage(std::shared_ptr<SecureStore> store);
    static void resetForTests();

    // The library UUID; creates and stores one on first demand. Simultaneous first requests
    // share one read (and one write).
    QCoro::Task<QString> getOrCreateLibraryUuid();
    // Takes over another library's identity: writes the UUID, then caches it.
    QCoro::Task<void> setLibraryUuid(QString uuid);
    // Writes the protected store and the preference copy, then caches; never fails.
    QCoro::Task<void> setLibraryUuidDualWrite(QString uuid);
    // Removes both copies and the cached value; never fails.
    QCoro::Task<void> clearLibraryUuidBothStores();

    QCoro::Task<std::optional<QString>> getToken();
    QCoro::Task<void> saveToken(QString token);
    // True when a session token of any kind is stored.
    QCoro::Task<bool> isLoggedIn();
    QCoro::Task<std::optional<QString>> getUsername();
    QCoro::Task<void> saveUsername(QString username);
    QCoro::Task<void> saveUserId(qint64 userId);
    QCoro::Task<void> saveLibraryId(qint64 libraryId);
    // None when absent or not a decimal integer.
    QCoro::Task<std::optional<qint64>> getLibraryId();
    // The same, read through a service of the call's own.
    static QCoro::Task<std::optional<qint64>> storedLibraryId();

    QCoro::Task<std::optional<QString>> getHubWriteToken();
    QCoro::Task<void> saveHubWriteToken(QString token);
    QCoro::Task<void> deleteHubWriteToken();
    QCoro::Task<std::optional<QString>> getHubRecoveryCode();
    QCoro::Task<void> saveHubRecoveryCode(QString code);
    QCoro::Task<std::optional<QString>> getAutoBackupPassphrase();
    QCoro::Task<void> saveAutoBackupPassphrase(QString passphrase);

    // The local lock password. Only an Argon2id verifier (salt and costs included) is stored.
    QCoro::Task<bool> hasPasswordSet();
    QCoro::Task<void> savePassword(QString password);
    // True when no password is set; else true only when `password` matches.
    QCoro::Task<bool> verifyPassword(QString password);
    QCoro::Task<bool> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<bool> removePassword(QString password);

    // Removes the session: token, user name, user id and library id.
    QCoro::Task<void> logout();
    // Removes the session, the library UUID, the hub write token and the local password; the
    // recovery code and the backup passphrase stay.
    QCoro::Task<void> clearAll();
};

} // namespace vellumora
