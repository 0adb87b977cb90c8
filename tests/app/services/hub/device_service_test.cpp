// What the hub registration says about this machine: the version with its build, cut to 32
// characters; the digest of the machine id, also when there is none; the product name.

#include "app/support/await_task.h"

#include "platform/device_info.h"
#include "services/hub/device_service.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class ScriptedDeviceInfo : public DeviceInfo
{
public:
    QString hostName() const override { return QStringLiteral("desk"); }
    QString machineId() const override { return id; }
    QString productName() const override
    {
        if (failing)
            throw std::runtime_error("registry unreadable");
        return product;
    }
    Package package() const override { return pkg; }

    QString id, product;
    Package pkg;
    bool failing = false;
};

TEST(DeviceService, VersionFingerprintAndModelFollowTheMachine)
{
    ScriptedDeviceInfo machine;
    DeviceService device(machine);
    const struct
    {
        const char* version;
        const char* build;
        std::optional<QString> shown;
    } versions[] = {
        {"1.4.0", "27", QStringLiteral("1.4.0+27")},
        {"1.4.0", "", QStringLiteral("1.4.0")},
        {"", "", std::nullopt},
        {"1.4.0-beta.2+linux.x86-64.debug", "1234567",
         QStringLiteral("1.4.0-beta.2+linux.x86-64.debug+")},
    };
    for (const auto& c : versions) {
        machine.pkg = {QString::fromLatin1(c.version), QString::fromLatin1(c.build)};
        EXPECT_EQ(awaitTask(device.getAppVersion()), c.shown) << c.version << "+" << c.build;
    }
    machine.pkg = {QString(40, QLatin1Char('9')), {}};
    EXPECT_EQ(awaitTask(device.getAppVersion())->size(), 32);

    // The empty id gives the same digest on every machine without one; the id never shows.
    EXPECT_EQ(awaitTask(device.getDeviceFingerprint()),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    machine.id = QStringLiteral("{5C1F0E2A-8A7B-4C1D-9E0F-112233445566}");
    const std::optional<QString> fingerprint = awaitTask(device.getDeviceFingerprint());
    ASSERT_TRUE(fingerprint);
    EXPECT_EQ(fingerprint->size(), 64);
    EXPECT_FALSE(fingerprint->contains(QStringLiteral("5C1F")));

    machine.product = QStringLiteral("  Windows 11 Pro ");
    EXPECT_EQ(awaitTask(device.getDeviceModel()), QStringLiteral("Windows 11 Pro"));
    machine.product.clear();
    EXPECT_EQ(awaitTask(device.getDeviceModel()), std::nullopt);
    machine.failing = true;
    EXPECT_EQ(awaitTask(device.getDeviceModel()), std::nullopt);
}

} // namespace
