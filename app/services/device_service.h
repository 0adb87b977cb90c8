#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace vellumora {

// What a hub registration says about the machine it comes from: the product name of the operating
// system, a digest of the machine's id (the id itself never leaves the machine) and the
// application's version. Each is none when the system cannot tell.
class DeviceService
{
public:
    virtual ~DeviceService() = default;

    virtual QCoro::Task<std::optional<QString>> getDeviceModel();
    // Lower-case hexadecimal SHA-256 of the machine's unique id.
    virtual QCoro::Task<std::optional<QString>> getDeviceFingerprint();
    virtual QCoro::Task<std::optional<QString>> getAppVersion();
};

} // namespace vellumora
