#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace vellumora {

class DeviceInfo;

// What a hub registration says about the machine it comes from: the product name of the operating
// system, a digest of the machine's id (the id itself never leaves the machine) and the
// application's version. Each is none when the system cannot tell; nothing is thrown.
class DeviceService
{
public:
    static constexpr int kMaxVersionLength = 32;

    explicit DeviceService(DeviceInfo& device);
    DeviceService();
    virtual ~DeviceService() = default;

    virtual QCoro::Task<std::optional<QString>> getDeviceModel();
    // Lower-case hexadecimal SHA-256 of the machine's id; a machine without one gets the digest
    // of the empty text.
    virtual QCoro::Task<std::optional<QString>> getDeviceFingerprint();
    // "version+build", the version alone without a build, cut to kMaxVersionLength.
    virtual QCoro::Task<std::optional<QString>> getAppVersion();

private:
    DeviceInfo& device_;
};

} // namespace vellumora
