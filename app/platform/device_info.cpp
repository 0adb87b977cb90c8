/*
 * Serves the host name from Qt through one process-wide object, made when system() is first
 * called.
 */
#include "platform/device_info.h"

#include <QSysInfo>

namespace vellumora {

namespace {

class SystemDeviceInfo : public DeviceInfo
{
public:
    QString hostName() const override { return QSysInfo::machineHostName(); }
};

} // namespace

DeviceInfo& DeviceInfo::system()
{
    static SystemDeviceInfo info;
    return info;
}

} // namespace vellumora
