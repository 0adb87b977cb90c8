/*
 * Answers three questions about the machine and the application from what Qt reports, with nullopt
 * for whatever comes back blank.
 */
#include "services/device_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSysInfo>

namespace vellumora {

namespace {

std::optional<QString> nonEmpty(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QCoro::Task<std::optional<QString>> DeviceService::getDeviceModel()
{
    co_return nonEmpty(QSysInfo::prettyProductName());
}

QCoro::Task<std::optional<QString>> DeviceService::getDeviceFingerprint()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    // Hashing an empty id would still give a valid-looking digest, the same on every machine
    // without one, so none is returned instead.
    if (id.isEmpty())
        co_return std::nullopt;
    co_return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex());
}

QCoro::Task<std::optional<QString>> DeviceService::getAppVersion()
{
    co_return nonEmpty(QCoreApplication::applicationVersion());
}

} // namespace vellumora
