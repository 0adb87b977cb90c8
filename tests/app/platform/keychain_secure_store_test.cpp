#include "app/services/app_services_fixture.h"

#include "platform/keychain_secure_store.h"

#include <QCoro/QCoroTask>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Runs against whatever the machine offers: the OS credential store when a keyring answers,
// else the in-memory fallback. Either way values round-trip and nothing reaches the disk.
TEST(KeychainSecureStore, ValuesRoundTripAndAnUnreachableStoreIsReportedOnce)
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

    const int reports = log.count("SecureStore: OS credential store unavailable");
    EXPECT_EQ(reports, store.isInMemory() ? 1 : 0);
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("secret value")) << "a secret reached the log";
    }
}

} // namespace
