/*
 * Turns a caught exception into readable text and writes it, with the operation's name, to Qt's
 * debug log.
 */
#include "services/bridge/ffi_service_policy.h"

#include <QDebug>

namespace vellumora::ffi_policy {

// The pointer must not be null, as std::rethrow_exception needs an exception.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void logFailure(const char* operation, std::exception_ptr error)
{
    qDebug().noquote() << QStringLiteral("FFI ") + QString::fromUtf8(operation) +
                              QStringLiteral(" error: ") + errorText(error);
}

} // namespace vellumora::ffi_policy
