#pragma once

#include <QString>

namespace vellumora {

// The machine and the running build as the operating system reports them.
class DeviceInfo
{
public:
    struct Package
    {
        QString version; // "1.4.0"
        QString build;   // "27"; empty when the build has none
    };

    virtual ~DeviceInfo() = default;

    // The machine's host name; empty when the system gives none.
    virtual QString hostName() const = 0;
    // The id the system keeps for this machine; empty when it keeps none. Never sent as it is.
    virtual QString machineId() const = 0;
    // The operating system's product name ("Windows 11 Pro", "Ubuntu 24.04 LTS").
    virtual QString productName() const = 0;
    virtual Package package() const = 0;

    // The application object's property that holds the build number (set at start).
    static constexpr const char* kBuildNumberProperty = "vellumoraBuildNumber";

    // The system's own (QSysInfo, the application's version and build number).
    static DeviceInfo& system();
};

} // namespace vellumora
