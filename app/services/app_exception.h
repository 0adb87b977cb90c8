#pragma once

#include <QString>

#include <stdexcept>

namespace vellumora {

// An error the application raises with a message of its own. Its text is "Exception: " followed
// by the message, the form in which it is shown and embedded in other messages; errors of the
// core and of the HTTP layer keep their own texts.
class AppException : public std::runtime_error
{
public:
    explicit AppException(const QString& message)
        : std::runtime_error(("Exception: " + message).toStdString()), message_(message)
    {
    }

    // The message without the "Exception: " prefix.
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace vellumora
