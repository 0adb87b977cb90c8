#pragma once

#include <QString>

namespace vellumora {

// The machine as the operating system reports it.
class DeviceInfo
{
public:
    virtual ~DeviceInfo() = default;

    // The machine's host name; empty when the system gives none.
    virtual QString hostName() const = 0;

    // The system's own (QSysInfo).
    static DeviceInfo& system();
};

} // namespace vellumora
