// Log-in on the local API: no session without the optional local account, the password checked
// against its Argon2id verifier, and two-factor authentication with time-based codes.

#include "http/local_api_fixture.h"

#include "core/account/local_account.h"
#include "core/account/totp.h"
#include "core/core_context.h"

#include <chrono>
#include <functional>

using namespace vellumora;
using namespace vellumora::core;
using vellumora::testing::ApiReply;
using Json = nlohmann::ordered_json;

namespace {

// Whole seconds since the Unix epoch, the unit in which Totp::code takes its time.
std::int64_t now()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

class LocalLogin : public vellumora::testing::LocalApiFixture
{
protected:
    // Writes the account straight into the core's database, without the API and without asking for
    // a current password. Called again for the same name it replaces the password, which also
    // drops two-factor authentication.
    void createAccount(const std::string& name, const std::string& password)
    {
        account::LocalAccount(*core::CoreContext::instance().database())
            .setPassword(name, hub::SecretText(password));
    }
    // Returns the whole reply, as the tests look at the status, the token and the error text.
    ApiReply login(const std::string& name, const std::string& password)
    {
        return post("/api/auth/login", Json{{"username", name}, {"password", password}});
    }
};

} // namespace

TEST_F(LocalLogin, WithoutAnAccountNoPasswordGetsASession)
{
    // The rows try an equal name and password, an empty password, and the very name that the API
    // reports for the user without an account.
    for (const auto& [name, password] : std::vector<std::pair<std::string, std::string>>{
             {"admin", "admin"}, {"admin", ""}, {"offline_user", "anything"}}) {
        const auto reply = login(name, password);
        EXPECT_EQ(reply.status, 401) << name << "/" << password;
        EXPECT_FALSE(reply.body.contains("token"));
        EXPECT_TRUE(reply.body["error"].is_string());
    }
    // No session was given, yet this route answers: without an account the local user counts as
    // offline_user with the role admin.
    const auto me = get("/api/auth/me");
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["username"], "offline_user");
    EXPECT_EQ(me.body["role"], "admin");
    // Two-factor set-up needs an account.
    const auto setup = post("/api/auth/2fa/setup", Json::object());
    EXPECT_EQ(setup.status, 400);
    EXPECT_TRUE(setup.body["error"].is_string());
}

TEST_F(LocalLogin, AccountPasswordIsCheckedAndNeverStoredInClear)
{
    createAccount("claire", "correct horse battery staple");
    // Searching for the first two words only also catches a password stored in part.
    EXPECT_EQ(snapshot().find("correct horse"), std::string::npos);

    const auto ok = login("claire", "correct horse battery staple");
    ASSERT_EQ(ok.status, 200) << ok.raw;
    ASSERT_TRUE(ok.body["token"].is_string());
    EXPECT_GE(ok.body["token"].get<std::string>().size(), 40u);
    // Each log-in gets its own token.
    EXPECT_NE(login("claire", "correct horse battery staple").body["token"], ok.body["token"]);

    // Each row breaks one thing: a password cut short, a name in another case, and a name that has
    // no account. All three get the same 401.
    for (const auto& [name, password] : std::vector<std::pair<std::string, std::string>>{
             {"claire", "correct horse battery"},
             {"Claire", "correct horse battery staple"},
             {"admin", "correct horse battery staple"}})
        EXPECT_EQ(login(name, password).status, 401) << name << "/" << password;
    EXPECT_EQ(get("/api/auth/me").body["username"], "claire");
}

TEST_F(LocalLogin, TwoFactorSetUpVerifyAndLogIn)
{
    createAccount("claire", "pw-1");
    const auto setup = post("/api/auth/2fa/setup", Json::object());
    ASSERT_EQ(setup.status, 200) << setup.raw;
    const std::string secret = setup.body["secret"];
    // The link for the authenticator app must carry the same secret as the field beside it.
    EXPECT_NE(setup.body["otpauth_url"].get<std::string>().find("secret=" + secret),
              std::string::npos);
    EXPECT_EQ(snapshot().find(secret), std::string::npos);

    // Still off until a code of the secret confirms it.
    EXPECT_EQ(login("claire", "pw-1").status, 200);
    // This code is used again for the verification below. If a 30-second step ends in between, it
    // still counts, as one step of drift is accepted.
    const auto code = *account::Totp::code(secret, now());
    // The wrong code must differ from the right one, so "000001" stands in for the case where the
    // right one happens to be "000000".
    const std::string wrong = code == "000000" ? "000001" : "000000";
    EXPECT_EQ(post("/api/auth/2fa/verify", Json{{"secret", secret}, {"code", wrong}}).status, 400);
    // The code matches the secret sent with it, but the set-up did not issue that secret. The 400
    // shows that a consistent pair is not enough.
    const auto otherSecret = account::Totp::newSecret();
    EXPECT_EQ(post("/api/auth/2fa/verify", Json{{"secret", otherSecret},
                                                {"code", *account::Totp::code(otherSecret, now())}})
                  .status,
              400);
    const auto verified = post("/api/auth/2fa/verify", Json{{"secret", secret}, {"code", code}});
    ASSERT_EQ(verified.status, 200) << verified.raw;

    // With two-factor on, a right password alone gives 403 and mfa_required, which tells the
    // client to ask for a code.
    const auto login1 = login("claire", "pw-1");
    EXPECT_EQ(login1.status, 403);
    EXPECT_EQ(login1.body["error"], "mfa_required");
    // A wrong password still answers 401, not the two-factor question.
    EXPECT_EQ(login("claire", "pw-2").status, 401);

    // The second step sends the password again together with the code, so it does not depend on an
    // earlier log-in reply.
    const auto mfa = [&](const std::string& password, const std::string& c) {
        return post("/api/auth/login-mfa",
                    Json{{"username", "claire"}, {"password", password}, {"code", c}});
    };
    // Both parts are needed: here the password is right and the code wrong, on the next line the
    // other way round, and each answers 401.
    EXPECT_EQ(mfa("pw-1", wrong).status, 401);
    EXPECT_EQ(mfa("pw-2", *account::Totp::code(secret, now())).status, 401);
    const auto good = mfa("pw-1", *account::Totp::code(secret, now()));
    ASSERT_EQ(good.status, 200) << good.raw;
    EXPECT_TRUE(good.body["token"].is_string());
}

TEST_F(LocalLogin, CurrentUserSaysWhetherAPasswordAndTwoFactorAreOn)
{
    // One step and the two flags that /api/auth/me must report right after it.
    struct Stage
    {
        const char* what;
        std::function<void()> step;
        bool hasPassword;
        bool mfaEnabled;
    };
    // Declared before the stages because their lambdas hold it by reference: "set-up begun" fills
    // it and "confirmed" reads it.
    std::string secret;
    const std::vector<Stage> stages{
        {"no account", [] {}, false, false},
        {"account", [&] { createAccount("claire", "pw-1"); }, true, false},
        // A set-up that no code confirmed yet leaves two-factor off.
        {"set-up begun",
         [&] { secret = post("/api/auth/2fa/setup", Json::object()).body["secret"]; }, true, false},
        {"confirmed",
         [&] {
             post("/api/auth/2fa/verify",
                  Json{{"secret", secret}, {"code", *account::Totp::code(secret, now())}});
         },
         true, true},
        // A new password drops the secret set for the old one.
        {"password replaced", [&] { createAccount("claire", "pw-2"); }, true, false},
    };
    // The stages build on each other on one core, so their order matters: a code can only confirm
    // a set-up that has begun.
    for (const Stage& stage : stages) {
        stage.step();
        const auto me = get("/api/auth/me");
        ASSERT_EQ(me.status, 200) << stage.what;
        EXPECT_EQ(me.body["has_password"], stage.hasPassword) << stage.what;
        EXPECT_EQ(me.body["mfa_enabled"], stage.mfaEnabled) << stage.what;
    }
}

TEST_F(LocalLogin, TheAccountIsMadeOnceThenChangedOrRemovedOnlyWithItsPassword)
{
    // Without a current password the field is left out of the body altogether, so the tests can
    // tell a missing password from a wrong one.
    const auto setAccount = [&](const std::string& name, const std::string& password,
                                std::optional<std::string> current) {
        Json body{{"username", name}, {"password", password}};
        if (current)
            body["current_password"] = *current;
        return post("/api/auth/account", body).status;
    };
    const auto remove = [&](const std::string& password) {
        // The body of this DELETE carries the password, so it goes through send, which takes the
        // text as it is.
        return send("DELETE", "/api/auth/account", Json{{"password", password}}.dump()).status;
    };
    EXPECT_EQ(remove("anything"), 200) << "no account: nothing to remove";
    EXPECT_EQ(setAccount("admin", "pw-1", std::nullopt), 200);
    EXPECT_EQ(login("admin", "pw-1").status, 200);
    // Once made, only who knows its password changes it.
    EXPECT_EQ(setAccount("admin", "taken", std::nullopt), 401);
    EXPECT_EQ(setAccount("admin", "taken", std::string("wrong")), 401);
    EXPECT_EQ(remove("wrong"), 401);
    // The refused changes and the refused removal left the first password in force.
    EXPECT_EQ(login("admin", "pw-1").status, 200);

    // A change keeps two-factor authentication on.
    const std::string secret = post("/api/auth/2fa/setup", Json::object()).body["secret"];
    ASSERT_EQ(post("/api/auth/2fa/verify",
                   Json{{"secret", secret}, {"code", *account::Totp::code(secret, now())}})
                  .status,
              200);
    // Here the change goes through the API with the current password and keeps two-factor on,
    // unlike createAccount, which drops it.
    EXPECT_EQ(setAccount("admin", "pw-2", std::string("pw-1")), 200);
    EXPECT_EQ(login("admin", "pw-1").status, 401);
    // The 403 also proves the new password: a wrong one would answer 401 before any question about
    // a code.
    EXPECT_EQ(login("admin", "pw-2").status, 403) << "two-factor authentication stays on";
    EXPECT_EQ(snapshot().find("pw-2"), std::string::npos);

    // Removed, nobody logs in and two-factor authentication is gone with it.
    EXPECT_EQ(remove("pw-2"), 200);
    EXPECT_EQ(login("admin", "pw-2").status, 401);
    const auto me = get("/api/auth/me");
    EXPECT_EQ(me.body["has_password"], false);
    EXPECT_EQ(me.body["mfa_enabled"], false);
    // The same call without a current password got 401 while the account existed; after the
    // removal it creates a new one.
    EXPECT_EQ(setAccount("admin", "pw-3", std::nullopt), 200) << "made again from nothing";
    EXPECT_EQ(login("admin", "pw-3").status, 200);
}

TEST(TotpCodes, MatchTheReferenceValues)
{
    // The SHA-1 test vectors of the time-based one-time password standard (8 digits there; the
    // last six here), secret "12345678901234567890".
    const std::string secret = account::Totp::base32(
        std::vector<std::uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0',
                                  '1', '2', '3', '4', '5', '6', '7', '8', '9', '0'});
    // Base32 puts 5 bits in each letter, so the 20 bytes, 160 bits, fill exactly 32 letters and
    // need no padding.
    EXPECT_EQ(secret, "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    // Steps last 30 seconds, so second 59 lies in step 1.
    EXPECT_EQ(account::Totp::code(secret, 59), "287082");
    // The leading zero must stay, which is why codes are text and not numbers.
    EXPECT_EQ(account::Totp::code(secret, 1111111109), "081804");
    EXPECT_EQ(account::Totp::code(secret, 1234567890), "005924");
    // This time does not fit in 32 bits, so it also checks that the seconds are not cut short.
    EXPECT_EQ(account::Totp::code(secret, 20000000000), "353130");
    // One step of drift either way is accepted, two are not.
    EXPECT_TRUE(account::Totp::verify(secret, "287082", 59 + 30));
    // 59 + 30 = 89 lies in step 2, one away from step 1 and accepted; 59 + 60 = 119 lies in step
    // 3, two away.
    EXPECT_FALSE(account::Totp::verify(secret, "287082", 59 + 60));
    // A secret that cannot be decoded gives an empty result, not a code, so callers must check it
    // before they dereference.
    EXPECT_FALSE(account::Totp::code("not base32!", 59));
}
