#include "app/services/app_services_fixture.h"

#include "platform/secure_store/keychain_secure_store.h"

#include <QCoro/QCoroTask>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Against the real credential store: the test scripts start a private keyring when the machine
// has none. Values round-trip, a missing key reads as none, and no secret reaches the log.
TEST(KeychainSecureStore, ValuesRoundTripThroughTheRealStore)
{
    LogCapture log;
    KeychainSecureStore store(QStringLiteral("vellumora-tests"));
    const QString key = QStringLiteral("probe");

    awaitTask(store.remove(key));
    EXPECT_EQ(awaitTask(store.read(key)), std::nullopt);
    awaitTask(store.write(key, QStringLiteral("secret value")));
    EXPECT_EQ(awaitTask(store.read(key)), QStringLiteral("secret value"));
    awaitTask(store.write(key, QStringLiteral("second")));
    EXPECT_EQ(awaitTask(store.read(key)), QStringLiteral("second"));
    awaitTask(store.remove(key));
    EXPECT_EQ(awaitTask(store.read(key)), std::nullopt);

    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("secret value")) << "a secret reached the log";
    }
}

} // namespace
