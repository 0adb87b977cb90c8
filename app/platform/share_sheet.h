#pragma once

#include <QString>

#include <memory>

namespace vellumora {

// The system's share sheet. On a platform without one the text goes to the clipboard instead
// and the caller tells the user so.
class ShareSheet
{
public:
    enum class Outcome { Shared, Copied };

    virtual ~ShareSheet() = default;

    virtual Outcome share(const QString& text, const QString& subject) = 0;

    static ShareSheet& instance();
    // nullptr puts the platform adapter back.
    static void replaceInstanceForTests(std::unique_ptr<ShareSheet> replacement);
};

// This desktop has no share sheet: the text is copied.
class ClipboardShareSheet : public ShareSheet
{
public:
    Outcome share(const QString& text, const QString& subject) override;
};

} // namespace vellumora
