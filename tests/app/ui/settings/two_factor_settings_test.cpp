// Two-factor set-up of the account group against the real core's local API in HTTP mode: the
// dialog's QR code reads back as the server's otpauth address, the code is trimmed and must be
// six characters before anything is sent, a wrong code keeps the dialog open, and a right one
// turns two-factor on for the page's next load. The secret never reaches the log.

#include "app/providers/hub_directory_support.h"
#include "app/services/api/api_service_fixture.h"

#include "app/support/log_capture.h"
#include "services/api/api_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/invites/qr_code_item.h"
#include "ui/settings/account/account_settings_controller.h"
#include "utils/qr_code.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QPainter>

#include <sqlite3.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The current six-digit code of a base32 secret (time-based, 30 s steps, SHA-1).
QString twoFactorCodeNow(const QString& secret, qint64 stepOffset = 0)
{
    QByteArray key;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar c : secret.toUpper()) {
        const int value = c >= 'A' && c <= 'Z'   ? c.unicode() - 'A'
                          : c >= '2' && c <= '7' ? c.unicode() - '2' + 26
                                                 : -1;
        if (value < 0)
            continue;
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            key.append(char((buffer >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    }
    const quint64 step = quint64(QDateTime::currentSecsSinceEpoch() / 30 + stepOffset);
    QByteArray counter(8, 0);
    for (int i = 0; i < 8; ++i)
        counter[7 - i] = char((step >> (8 * i)) & 0xFF);
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    const int offset = mac[19] & 0x0F;
    const quint32 binary =
        (quint32(mac[offset] & 0x7F) << 24) | (quint32(quint8(mac[offset + 1])) << 16) |
        (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    return QStringLiteral("%1").arg(binary % 1000000, 6, 10, QLatin1Char('0'));
}

class TwoFactorSettings : public HubProviderTest
{
protected:
    void SetUp() override
    {
        HubProviderTest::SetUp();
        // The core has a local account (set-up needs one); only log-in would read the verifier.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO settings (key, value) VALUES "
                               "('local_account_username', 'claire'), "
                               "('local_account_password_hash', '$argon2id$placeholder')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        // The requests pass through here to the core, counted.
        const int corePort = ApiService::httpPort();
        relay_ = std::make_unique<LoopbackServer>([corePort](httplib::Server& s) {
            s.Post(R"(/api/auth/2fa/.*)",
                   [corePort](const httplib::Request& req, httplib::Response& res) {
                       httplib::Client core("127.0.0.1", corePort);
                       const auto answer = core.Post(req.path, req.body, "application/json");
                       res.status = answer ? answer->status : 502;
                       if (answer)
                           res.set_content(answer->body, "application/json");
                   });
        });
        http_ = std::make_unique<ApiService>(AuthService(), relay_->base(), false);
        core_ = std::make_unique<ApiService>(
            AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(corePort), false);
        account = makeAccount(true);
    }
    void TearDown() override
    {
        account.reset();
        http_.reset();
        core_.reset();
        relay_.reset();
        HubProviderTest::TearDown();
    }
    std::unique_ptr<AccountSettingsController> makeAccount(bool httpMode)
    {
        return std::make_unique<AccountSettingsController>(AccountSettingsController::Services{
            .directory = provider(),
            .sheets = sheets,
            .snackBars = snackBars,
            .prompts = prompts,
            .translate = [](const QString& key) { return key; },
            .httpMode = httpMode,
            .api = http_.get(),
            .reload = [this] { ++reloads; },
        });
    }
    bool coreSaysMfaOn()
    {
        const ApiResponse me = awaitTask(core_->getMe());
        return me.data.value("mfa_enabled", false);
    }

    std::unique_ptr<LoopbackServer> relay_;
    std::unique_ptr<ApiService> http_, core_;
    SheetHost sheets;
    SnackBarHost snackBars;
    ViewPrompts prompts;
    int reloads = 0;
    std::unique_ptr<AccountSettingsController> account;
};

TEST_F(TwoFactorSettings, TheQrCodeReadsAsTheServersAddressAndOnlyARightCodeTurnsItOn)
{
    LogCapture log;
    awaitTask(account->setupMfaNow());
    ASSERT_TRUE(account->mfaDialogOpen()) << snackBars.message().toStdString();
    const QString secret = account->mfaSecret();
    const QString url = account->mfaOtpauthUrl();
    ASSERT_FALSE(secret.isEmpty());
    EXPECT_TRUE(url.startsWith("otpauth://totp/")) << url.toStdString();

    // What the dialog draws reads back as the address.
    QrCodeItem qr;
    qr.setSide(176);
    qr.setText(url);
    QImage picture(int(qr.implicitWidth()), int(qr.implicitHeight()), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        qr.setSize(picture.size());
        qr.paint(&painter);
    }
    EXPECT_EQ(QrCode::decode(picture), QStringList{url});

    // Five characters once trimmed: refused here, nothing sent.
    for (const QString typed : {QStringLiteral("12345"), QStringLiteral(" 1234 "), QString()}) {
        awaitTask(account->verifyMfaNow(typed));
        EXPECT_EQ(account->mfaError(), "invalid_code");
    }
    EXPECT_EQ(relay_->hits("/api/auth/2fa/verify"), 0);

    // A wrong code: the server refuses, the dialog stays for another try.
    const QString right = twoFactorCodeNow(secret);
    QString wrong = right;
    wrong[0] = right[0] == '0' ? '1' : '0';
    awaitTask(account->verifyMfaNow(wrong));
    EXPECT_EQ(account->mfaError(), "verification_failed");
    EXPECT_TRUE(account->mfaDialogOpen());
    EXPECT_FALSE(coreSaysMfaOn());
    EXPECT_EQ(reloads, 0);

    // The right code with spaces around it is sent as the six digits.
    awaitTask(account->verifyMfaNow(QStringLiteral(" ") + twoFactorCodeNow(secret) + " "));
    EXPECT_EQ(relay_->hits("/api/auth/2fa/verify"), 2);
    EXPECT_FALSE(account->mfaDialogOpen());
    EXPECT_TRUE(account->mfaSecret().isEmpty()) << "the secret goes with the dialog";
    EXPECT_EQ(snackBars.message(), "mfa_enabled_success");
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(coreSaysMfaOn());
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST_F(TwoFactorSettings, ASetUpTheServerRefusesIsShownAndBridgeModeSendsNothing)
{
    // Without an account the core refuses the set-up: a message, no dialog.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "DELETE FROM settings WHERE key LIKE 'local_account_%'", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    awaitTask(account->setupMfaNow());
    EXPECT_FALSE(account->mfaDialogOpen());
    EXPECT_TRUE(snackBars.message().startsWith("error_initializing_mfa: "))
        << snackBars.message().toStdString();

    auto bridge = makeAccount(false);
    awaitTask(bridge->setupMfaNow());
    EXPECT_FALSE(bridge->mfaDialogOpen());
    EXPECT_EQ(relay_->hits("/api/auth/2fa/setup"), 1);
}

} // namespace
