#include "platform/device_info.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QVariant>

namespace vellumora {

namespace {

class SystemDeviceInfo : public DeviceInfo
{
public:
    QString hostName() const override { return QSysInfo::machineHostName(); }
    QString machineId() const override { return QString::fromUtf8(QSysInfo::machineUniqueId()); }
    QString productName() const override { return QSysInfo::prettyProductName(); }
    Package package() const override
    {
        Package package{QCoreApplication::applicationVersion(), {}};
        if (auto* app = QCoreApplication::instance())
            package.build = app->property(kBuildNumberProperty).toString();
        return package;
    }
};

} // namespace

DeviceInfo& DeviceInfo::system()
{
    static SystemDeviceInfo info;
    return info;
}

} // namespace vellumora
