/*
 * Turns failures of the loans screen into text for the user, and unsuccessful answers into
 * failures. An answer that did not raise goes through failUnlessSuccess first, and the exception
 * it throws can then be given to friendly like one raised by the call itself.
 */
#include "ui/loans/loans_errors.h"

#include "services/api/api_request_error.h"
#include "services/api/api_response.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service_policy.h"

#include <optional>

namespace vellumora {
namespace {

// The "error" text of an answer's body, when it has one.
std::optional<QString> bodyErrorOf(const std::optional<HttpResponse>& response)
{
    if (!response || !response->data.is_object())
        return std::nullopt;
    const auto it = response->data.find("error");
    if (it == response->data.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // An "error" that is not text is shown as its JSON, so an object {"code":3} comes out as
    // written there.
    return QString::fromStdString(it->dump());
}

} // namespace

QString LoansErrors::friendly(std::exception_ptr error, const Translate& text)
{
    // Rethrowing is the way to get at the type behind an exception_ptr; it must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const ApiRequestError& e) {
        const auto& response = e.response();
        const std::optional<QString> bodyError = bodyErrorOf(response);
        // Tested before the kind of error, so a conflict gets its own message whatever text the
        // body holds.
        if (response && response->statusCode == 409) {
            const QString said = bodyError.value_or(QString());
            if (said.contains(QLatin1String("No available copies")) ||
                said.contains(QLatin1String("No copy found")))
                return text(QStringLiteral("error_no_available_copy"));
            return text(QStringLiteral("error_409_conflict"));
        }
        switch (e.kind()) {
        case ApiRequestError::Kind::ConnectionTimeout:
        case ApiRequestError::Kind::ReceiveTimeout:
            return text(QStringLiteral("error_peer_timeout"));
        case ApiRequestError::Kind::ConnectionError:
            return text(QStringLiteral("error_peer_offline"));
        default:
            break;
        }
        // An empty "error" text is passed over, so the user does not get a blank message.
        if (bodyError && !bodyError->isEmpty())
            return *bodyError;
        const QString message = e.message();
        return message.isEmpty() ? QString::fromUtf8(e.what()) : message;
    } catch (...) {
    }
    return ffi_policy::errorText(error);
}

// Does nothing for a successful answer. Otherwise a textual "error" wins over the status message;
// with neither, code 404 gives "Status 404" and a missing code gives "Status 0".
void LoansErrors::failUnlessSuccess(const ApiResponse& reply)
{
    if (reply.isSuccess())
        return;
    if (reply.data.is_object() && reply.data.contains("error") && reply.data["error"].is_string())
        throw AppException(QString::fromStdString(reply.data["error"].get<std::string>()));
    throw AppException(reply.statusMessage.value_or(
        QStringLiteral("Status %1").arg(reply.statusCode.value_or(0))));
}

} // namespace vellumora
