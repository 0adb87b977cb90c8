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

// No outside catalogue could be reached: the user seems to be offline, which the screens tell
// apart from a book that no catalogue knows. The message is the core's own words for it.
class CataloguesOffline : public AppException
{
public:
    static constexpr const char* kCoreMessage =
        "You seem to be offline: no catalogue could be reached";
    CataloguesOffline() : AppException(QString::fromLatin1(kCoreMessage)) {}
};

} // namespace vellumora
