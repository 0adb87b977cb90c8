/*
 * Reads facts about the machine and the application from DeviceInfo and offers each as a
 * coroutine, though none of them awaits anything. Each passes its reading code to
 * deviceFieldOrNone, which turns an exception into a log line and an empty result, so one failing
 * field does not affect the others.
 */
#include "services/hub/device_service.h"

#include "platform/device_info.h"
#include "utils/debug_log.h"

#include <QCryptographicHash>

#include <exception>

namespace vellumora {

namespace {

using logging::log;

// Runs `read`; a failure is logged after `prefix` and gives none.
template <class Read> std::optional<QString> deviceFieldOrNone(const char* prefix, Read read)
{
    try {
        return read();
    } catch (const std::exception& e) {
        log(QString::fromLatin1(prefix) + QString::fromUtf8(e.what()));
    } catch (...) {
        log(QString::fromLatin1(prefix) + QStringLiteral("unknown error"));
    }
    return std::nullopt;
}

} // namespace

// Only a reference is kept, so the DeviceInfo must outlive this object.
DeviceService::DeviceService(DeviceInfo& device) : device_(device) {}

DeviceService::DeviceService() : DeviceService(DeviceInfo::system()) {}

QCoro::Task<std::optional<QString>> DeviceService::getDeviceModel()
{
    co_return deviceFieldOrNone(
        "DeviceService.getDeviceModel error: ", [this]() -> std::optional<QString> {
            const QString name = device_.productName().trimmed();
            if (name.isEmpty())
                return std::nullopt;
            return name;
        });
}

QCoro::Task<std::optional<QString>> DeviceService::getDeviceFingerprint()
{
    co_return deviceFieldOrNone(
        "DeviceService.getDeviceFingerprint error: ", [this]() -> std::optional<QString> {
            // The digest covers the UTF-8 bytes of the id; its 32 bytes become 64 hexadecimal
            // digits.
            const QByteArray id = device_.machineId().toUtf8();
            return QString::fromLatin1(
                QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex());
        });
}

QCoro::Task<std::optional<QString>> DeviceService::getAppVersion()
{
    co_return deviceFieldOrNone(
        "DeviceService.getAppVersion error: ", [this]() -> std::optional<QString> {
            const DeviceInfo::Package package = device_.package();
            QString text = package.version;
            // Version "1.4.2" with build "57" gives "1.4.2+57"; a build alone gives "+57", so the
            // result is none only when both are empty.
            if (!package.build.isEmpty())
                text += QLatin1Char('+') + package.build;
            if (text.isEmpty())
                return std::nullopt;
            // The cut applies to the joined text, so a long version can lose its build.
            return text.left(kMaxVersionLength);
        });
}

} // namespace vellumora
