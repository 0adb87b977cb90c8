#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace vellumora {

struct ApiResponse;

// What a failed action of the loans screen tells the user, first rule that applies:
//   1. an error that is no HTTP client error: its own text;
//   2. a 409 answer: "error_no_available_copy" when its "error" names a missing copy ("No
//      available copies", "No copy found"), else "error_409_conflict";
//   3. a connect or receive time-out: "error_peer_timeout";
//   4. a connection failure: "error_peer_offline";
//   5. otherwise the answer's "error" text when there is one, else the error's message.
class LoansErrors
{
public:
    using Translate = std::function<QString(const QString&)>;

    static QString friendly(std::exception_ptr error, const Translate& text);
    // Raises the failure an answer outside 200 to 299 stands for, when it did not raise itself:
    // its "error" text, else its status message, else its status.
    static void failUnlessSuccess(const ApiResponse& reply);
};

} // namespace vellumora
