#pragma once

#include <QString>

namespace vellumora::protocol {
struct CoreDirectoryConfig;
}

namespace vellumora {

// This library's registration in the hub directory as the core reports it. Immutable; the library
// counts as registered exactly while one is held.
class DirectoryConfig
{
public:
    struct Fields
    {
        // The library UUID used at registration; later registrations and recoveries reuse it.
        QString nodeId;
        bool isListed = false;
        bool requiresApproval = false;
        // Who may send follow requests: the application writes "anyone" (silent registration) and
        // "everyone" (published); any other value of the core is passed back unchanged.
        QString acceptFrom;
        bool allowBorrowing = false;
    };

    explicit DirectoryConfig(Fields fields) : f_(std::move(fields)) {}

    static DirectoryConfig fromCore(const protocol::CoreDirectoryConfig& record);

    const QString& nodeId() const { return f_.nodeId; }
    bool isListed() const { return f_.isListed; }
    bool requiresApproval() const { return f_.requiresApproval; }
    const QString& acceptFrom() const { return f_.acceptFrom; }
    bool allowBorrowing() const { return f_.allowBorrowing; }

private:
    Fields f_;
};

} // namespace vellumora
