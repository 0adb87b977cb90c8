/*
 * Checks how session values, the library's identity, the local password and the hub and backup
 * secrets are kept in a secure store, and what remains after a logout, a full clearing or a store
 * failure. The service's storage, its remembered library UUID and its pending request belong to
 * the class, not to an instance, so each test installs a new fake store and resets the service
 * afterwards. Tests run each call to its end, then look into the fake store and its counters. The
 * same fake can delay or fail reads, writes and deletes on request.
 */
#include "app/services/app_services_fixture.h"
#include "app/services/fake_secure_store.h"

#include "services/auth_service.h"

#include <QRegularExpression>

using namespace vellumora;
using namespace vellumora::testing;
using namespace std::chrono_literals;

namespace {

// The fake store is held by the fixture as well as by the service, so a test can set faults and
// read counters while the service uses it.
class AuthServiceTest : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        store_ = std::make_shared<FakeSecureStore>();
        AuthService::setStorage(store_);
    }
    void TearDown() override
    {
        // Without this reset a UUID remembered by one test would answer the next one, and its read
        // and write counts would be wrong.
        AuthService::resetForTests();
        AppServicesTest::TearDown();
    }

    std::shared_ptr<FakeSecureStore> store_;
    // This instance is built before SetUp installs the store. That works because the storage is
    // set for the class.
    AuthService auth_;
};

// One caller of getOrCreateLibraryUuid; its answer or its failure is appended to `outcomes`.
QCoro::Task<void> askUuid(AuthService auth, std::vector<std::string>* outcomes)
{
    // The service is taken by value, so the coroutine keeps its own copy: a reference to a
    // temporary would dangle after the first suspension. Failures become text, so awaiting the
    // task does not throw and several callers can be compared.
    try {
        outcomes->push_back((co_await auth.getOrCreateLibraryUuid()).toStdString());
    } catch (const SecureStoreError& e) {
        outcomes->push_back(std::string("error: ") + e.what());
    }
}

// Version 4 shows in the "4" that opens the third group, and the variant in the 8, 9, a or b that
// opens the fourth.
const QRegularExpression kUuidV4(
    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

TEST_F(AuthServiceTest, SimultaneousFirstRequestsShareOneReadAndOneWrite)
{
    // The delay keeps the first read open while the other callers arrive. QCoro tasks start
    // running when they are created, so all three requests are under way before the first one is
    // awaited.
    store_->delay = 20ms;
    // Separate instances share the cache and the pending request.
    std::vector<std::string> uuids;
    auto a = askUuid(AuthService(), &uuids);
    auto b = askUuid(AuthService(), &uuids);
    auto c = askUuid(auth_, &uuids);
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    awaitTask(std::move(c));

    ASSERT_EQ(uuids.size(), 3u);
    const QString uuid = QString::fromStdString(uuids[0]);
    EXPECT_TRUE(kUuidV4.match(uuid).hasMatch()) << uuids[0];
    EXPECT_EQ(uuids[1], uuids[0]);
    EXPECT_EQ(uuids[2], uuids[0]);
    // If the callers did not share the request, each would find the store empty and write its own
    // UUID, and the last write would win.
    EXPECT_EQ(store_->reads, 1);
    EXPECT_EQ(store_->writes, 1);
    EXPECT_EQ(store_->peek("library_uuid"), uuid);

    // Later requests come from memory.
    EXPECT_EQ(awaitTask(AuthService().getOrCreateLibraryUuid()), uuid);
    EXPECT_EQ(store_->reads, 1);
}

TEST_F(AuthServiceTest, AStoredUuidIsReturnedAsStoredEvenWhenEmpty)
{
    // An empty stored text counts as a stored value. Only a missing one leads to a new UUID.
    store_->put("library_uuid", "");
    EXPECT_EQ(awaitTask(auth_.getOrCreateLibraryUuid()), "");
    EXPECT_EQ(store_->writes, 0);
}

TEST_F(AuthServiceTest, AFailedFirstReadFailsEveryWaiterAndIsRetriedLater)
{
    store_->delay = 20ms;
    // This is a number of reads that are to fail, so the second read succeeds. Both callers wait
    // for the same read and both get its error.
    store_->failReads = 1;
    std::vector<std::string> outcomes;
    auto a = askUuid(auth_, &outcomes);
    auto b = askUuid(auth_, &outcomes);
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    EXPECT_EQ(outcomes, (std::vector<std::string>{"error: read failed", "error: read failed"}));
    EXPECT_EQ(store_->reads, 1);

    const QString uuid = awaitTask(auth_.getOrCreateLibraryUuid());
    EXPECT_TRUE(kUuidV4.match(uuid).hasMatch());
    // The failed request is not kept, or the later caller would get the old error without a new
    // read.
    EXPECT_EQ(store_->reads, 2);
}

TEST_F(AuthServiceTest, AFailedWriteCachesNothing)
{
    store_->failWrites = true;
    EXPECT_THROW(awaitTask(auth_.getOrCreateLibraryUuid()), SecureStoreError);
    store_->failWrites = false;
    const QString uuid = awaitTask(auth_.getOrCreateLibraryUuid());
    EXPECT_EQ(store_->peek("library_uuid"), uuid);
    // The second read shows that nothing was remembered from the failed attempt. Keeping that UUID
    // would hand out an identity that the store never received.
    EXPECT_EQ(store_->reads, 2);
}

TEST_F(AuthServiceTest, ClearingBothStoresMakesTheNextRequestCreateANewUuid)
{
    const QString first = awaitTask(auth_.getOrCreateLibraryUuid());
    awaitTask(auth_.setLibraryUuidDualWrite(first));
    ASSERT_EQ(prefs().getString("auth_fallback_library_uuid"), first);

    awaitTask(auth_.clearLibraryUuidBothStores());
    EXPECT_EQ(store_->peek("library_uuid"), std::nullopt);
    EXPECT_FALSE(prefs().contains("auth_fallback_library_uuid"));

    const QString second = awaitTask(auth_.getOrCreateLibraryUuid());
    // The clearing also has to forget the remembered UUID, or this request would return the first
    // one from memory.
    EXPECT_NE(second, first);
    EXPECT_EQ(store_->peek("library_uuid"), second);
}

TEST_F(AuthServiceTest, SetLibraryUuidIsServedFromMemoryAndAFailedWriteKeepsTheOldValue)
{
    const QString taken = "0b3e5a8e-7c1d-4f7a-9a7e-2f0c3d4e5f60";
    awaitTask(auth_.setLibraryUuid(taken));
    EXPECT_EQ(awaitTask(auth_.getOrCreateLibraryUuid()), taken);
    EXPECT_EQ(store_->reads, 0);

    // The store is written before the memory changes, so a failed write leaves the old value in
    // use.
    store_->failWrites = true;
    EXPECT_THROW(awaitTask(auth_.setLibraryUuid("other")), SecureStoreError);
    EXPECT_EQ(awaitTask(auth_.getOrCreateLibraryUuid()), taken);
}

TEST_F(AuthServiceTest, DualWriteWithAFailingStoreStillWritesThePreferenceAndCaches)
{
    // The dual write tolerates a failing store, unlike setLibraryUuid: it logs the failure, still
    // writes the preference and remembers the value. The clearing further down treats a failed
    // delete the same way.
    store_->failWrites = true;
    LogCapture log;
    awaitTask(auth_.setLibraryUuidDualWrite("dual"));
    EXPECT_EQ(log.count("setLibraryUuidDualWrite: secure store write failed: write failed"), 1);
    EXPECT_EQ(prefs().getString("auth_fallback_library_uuid"), "dual");
    EXPECT_EQ(awaitTask(auth_.getOrCreateLibraryUuid()), "dual");
    EXPECT_EQ(store_->reads, 0);

    store_->failRemoveOf = {"library_uuid"};
    awaitTask(auth_.clearLibraryUuidBothStores());
    EXPECT_EQ(log.count("clearLibraryUuidBothStores: secure store delete failed: delete failed"),
              1);
    EXPECT_FALSE(prefs().contains("auth_fallback_library_uuid"));
}

TEST_F(AuthServiceTest, SessionValues)
{
    EXPECT_FALSE(awaitTask(auth_.isLoggedIn()));
    awaitTask(auth_.saveToken(AuthService::newAutoLoginToken()));
    awaitTask(auth_.saveUsername("admin"));
    EXPECT_TRUE(awaitTask(auth_.isLoggedIn()));
    EXPECT_EQ(awaitTask(auth_.getUsername()), "admin");

    awaitTask(auth_.saveUserId(7));
    EXPECT_EQ(store_->peek("user_id"), "7");
    awaitTask(auth_.saveLibraryId(-12));
    EXPECT_EQ(awaitTask(auth_.getLibraryId()), -12);
    // The whole text has to be an integer. "12x" is not read as 12, and anything else counts as no
    // library id, without an error.
    for (const char* stored : {"abc", "", "12x", "1.5"}) {
        store_->put("library_id", stored);
        EXPECT_EQ(awaitTask(auth_.getLibraryId()), std::nullopt) << stored;
    }

    store_->failReads = 1;
    EXPECT_THROW(awaitTask(auth_.getToken()), SecureStoreError)
        << "store failures reach the caller";
}

TEST_F(AuthServiceTest, SessionTokenMarkers)
{
    const QString autoPrefix = AuthService::kAutoLoginTokenPrefix;
    // The length is fixed here because the test cuts the random part off at position 17.
    EXPECT_EQ(autoPrefix.size(), 17);
    EXPECT_TRUE(QRegularExpression("^[a-z-]+-$").match(autoPrefix).hasMatch());
    EXPECT_NE(autoPrefix, QString(AuthService::kLocalSessionTokenPrefix));

    // After the marker: 128 random bits, base64url without padding (22 characters), never the
    // time, so two tokens made in the same millisecond differ.
    const QString token = AuthService::newAutoLoginToken();
    ASSERT_TRUE(token.startsWith(autoPrefix));
    const QString random = token.mid(17);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{22}$").match(random).hasMatch())
        << random.toStdString();
    // 16 bytes are 128 bits. At 6 bits a character, 21 characters hold only 126, so 22 are needed.
    EXPECT_EQ(QByteArray::fromBase64(random.toLatin1(), QByteArray::Base64UrlEncoding).size(), 16);
    EXPECT_NE(token, AuthService::newAutoLoginToken());
    const QString local = AuthService::newLocalSessionToken();
    EXPECT_TRUE(local.startsWith(AuthService::kLocalSessionTokenPrefix));
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{22}$")
                    .match(local.mid(QString(AuthService::kLocalSessionTokenPrefix).size()))
                    .hasMatch());
}

TEST_F(AuthServiceTest, LocalPassword)
{
    EXPECT_FALSE(awaitTask(auth_.hasPasswordSet()));
    // While no password is set, any text is accepted, even an empty one. A caller that needs to
    // know whether a password protects anything has to ask hasPasswordSet.
    EXPECT_TRUE(awaitTask(auth_.verifyPassword("anything")));
    EXPECT_TRUE(awaitTask(auth_.verifyPassword("")));

    awaitTask(auth_.savePassword("s3cret pâss"));
    const auto first = store_->peek("local_password_hash");
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->contains("s3cret")) << "only a verifier is stored";
    EXPECT_TRUE(first->startsWith("$argon2id$")) << first->toStdString();
    EXPECT_TRUE(awaitTask(auth_.hasPasswordSet()));
    EXPECT_TRUE(awaitTask(auth_.verifyPassword("s3cret pâss")));
    // The accent counts: a password is compared as typed, without the folding that a search would
    // use.
    EXPECT_FALSE(awaitTask(auth_.verifyPassword("s3cret pass")));
    EXPECT_FALSE(awaitTask(auth_.verifyPassword("")));

    awaitTask(auth_.savePassword("s3cret pâss"));
    // The same password gives a new verifier on each save, so a check has to go through
    // verifyPassword and cannot compare stored texts.
    EXPECT_NE(store_->peek("local_password_hash"), first) << "a fresh salt each time";
    EXPECT_TRUE(awaitTask(auth_.verifyPassword("s3cret pâss")));

    // Changing or removing a password needs the current one. A wrong one gives false and leaves
    // the stored verifier in force.
    EXPECT_FALSE(awaitTask(auth_.changePassword("wrong", "new1")));
    EXPECT_TRUE(awaitTask(auth_.verifyPassword("s3cret pâss")));
    EXPECT_TRUE(awaitTask(auth_.changePassword("s3cret pâss", "new1")));
    EXPECT_TRUE(awaitTask(auth_.verifyPassword("new1")));
    EXPECT_FALSE(awaitTask(auth_.verifyPassword("s3cret pâss")));

    EXPECT_FALSE(awaitTask(auth_.removePassword("s3cret pâss")));
    EXPECT_TRUE(awaitTask(auth_.hasPasswordSet()));
    EXPECT_TRUE(awaitTask(auth_.removePassword("new1")));
    EXPECT_FALSE(awaitTask(auth_.hasPasswordSet()));

    // A verifier that cannot be read fails instead of answering.
    awaitTask(auth_.savePassword("x"));
    store_->failReads = 1;
    EXPECT_THROW(awaitTask(auth_.verifyPassword("x")), SecureStoreError);
}

class AuthClearingTest : public AuthServiceTest
{
protected:
    // Puts a value under each key directly into the fake. The same list stands in remaining(), and
    // a key added to one has to be added to the other, or a test would not notice that it
    // survives.
    void fill()
    {
        for (const char* key :
             {"auth_token", "username", "user_id", "library_id", "library_uuid", "hub_write_token",
              "hub_recovery_code", "auto_backup_passphrase", "local_password_hash"}) {
            store_->put(key, QString("value of ") + key);
        }
    }
    QStringList remaining()
    {
        // The result follows the order of this list, not the order of the store, so tests can
        // compare it with a fixed list.
        QStringList keys;
        for (const char* key :
             {"auth_token", "username", "user_id", "library_id", "library_uuid", "hub_write_token",
              "hub_recovery_code", "auto_backup_passphrase", "local_password_hash"}) {
            if (store_->values.contains(key)) {
                keys.append(key);
            }
        }
        return keys;
    }
};

TEST_F(AuthClearingTest, LogoutKeepsIdentityAndPassword)
{
    fill();
    const QString uuid = awaitTask(auth_.getOrCreateLibraryUuid());
    awaitTask(auth_.logout());
    // Only the four session keys go: the token, the user name and the two ids.
    EXPECT_EQ(remaining(), (QStringList{"library_uuid", "hub_write_token", "hub_recovery_code",
                                        "auto_backup_passphrase", "local_password_hash"}));
    EXPECT_FALSE(awaitTask(auth_.isLoggedIn()));
    EXPECT_TRUE(awaitTask(auth_.hasPasswordSet()));
    EXPECT_EQ(awaitTask(auth_.getOrCreateLibraryUuid()), uuid);
}

TEST_F(AuthClearingTest, ClearAllKeepsOnlyTheRecoveryCodeAndThePassphrase)
{
    fill();
    prefs().setString("auth_fallback_library_uuid", "copy");
    const QString before = awaitTask(auth_.getOrCreateLibraryUuid());
    awaitTask(auth_.clearAll());
    EXPECT_EQ(remaining(), (QStringList{"hub_recovery_code", "auto_backup_passphrase"}));
    EXPECT_FALSE(awaitTask(auth_.isLoggedIn()));
    EXPECT_FALSE(awaitTask(auth_.hasPasswordSet()));
    EXPECT_EQ(awaitTask(auth_.getHubRecoveryCode()), "value of hub_recovery_code");
    EXPECT_EQ(awaitTask(auth_.getAutoBackupPassphrase()), "value of auto_backup_passphrase");
    // clearAll leaves the copy in the preferences alone. clearLibraryUuidBothStores is the call
    // that removes it.
    EXPECT_EQ(prefs().getString("auth_fallback_library_uuid"), "copy");
    // The identity is gone from memory too: the next read makes a new one and keeps it.
    const QString after = awaitTask(auth_.getOrCreateLibraryUuid());
    EXPECT_NE(after, before);
    // 32 hex digits and 4 hyphens: a generated UUID, not the text that fill() had stored.
    EXPECT_EQ(after.size(), 36);
    EXPECT_EQ(awaitTask(auth_.getOrCreateLibraryUuid()), after);
}

TEST_F(AuthClearingTest, ClearAllStopsAtTheFirstFailedDelete)
{
    fill();
    // The four session keys are deleted before the library UUID, and the hub token and password
    // hash come after it. The failure therefore leaves a half-cleared store: what is gone is not
    // put back, and what follows is not tried.
    store_->failRemoveOf = {"library_uuid"};
    EXPECT_THROW(awaitTask(auth_.clearAll()), SecureStoreError);
    EXPECT_EQ(remaining(), (QStringList{"library_uuid", "hub_write_token", "hub_recovery_code",
                                        "auto_backup_passphrase", "local_password_hash"}));
}

TEST_F(AuthServiceTest, HubAndBackupSecrets)
{
    awaitTask(auth_.saveHubWriteToken("w"));
    awaitTask(auth_.saveHubRecoveryCode("r"));
    awaitTask(auth_.saveAutoBackupPassphrase("p"));
    EXPECT_EQ(awaitTask(auth_.getHubWriteToken()), "w");
    EXPECT_EQ(awaitTask(auth_.getHubRecoveryCode()), "r");
    EXPECT_EQ(awaitTask(auth_.getAutoBackupPassphrase()), "p");
    awaitTask(auth_.deleteHubWriteToken());
    // A deleted secret reads as no value, which is distinct from an empty text.
    EXPECT_EQ(awaitTask(auth_.getHubWriteToken()), std::nullopt);
    awaitTask(auth_.deleteHubWriteToken()); // deleting nothing succeeds
}

} // namespace
