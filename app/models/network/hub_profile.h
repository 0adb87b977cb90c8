#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora::protocol {
struct CoreHubProfile;
}

namespace vellumora {

// One library as the hub directory lists it. Immutable. Holds only what the directory screens
// show; the core's record carries more (last contact, device fields, key), which stays behind.
class HubProfile
{
public:
    struct Fields
    {
        QString nodeId;
        QString displayName;
        std::optional<QString> description;
        std::int64_t bookCount = 0;
        // Country code.
        std::optional<QString> locationCountry;
        // City id in the hub's city data.
        std::optional<std::int64_t> locationCityId;
        bool requiresApproval = false;
        // None when the library did not say.
        std::optional<bool> allowBorrowing;
        std::optional<QString> website;
        // The library's avatar as JSON object text; readers ignore a text that is not one.
        std::optional<QString> avatarConfig;
    };

    explicit HubProfile(Fields fields) : f_(std::move(fields)) {}

    static HubProfile fromCore(const protocol::CoreHubProfile& record);

    const QString& nodeId() const { return f_.nodeId; }
    const QString& displayName() const { return f_.displayName; }
    const std::optional<QString>& description() const { return f_.description; }
    std::int64_t bookCount() const { return f_.bookCount; }
    const std::optional<QString>& locationCountry() const { return f_.locationCountry; }
    const std::optional<std::int64_t>& locationCityId() const { return f_.locationCityId; }
    bool requiresApproval() const { return f_.requiresApproval; }
    const std::optional<bool>& allowBorrowing() const { return f_.allowBorrowing; }
    const std::optional<QString>& website() const { return f_.website; }
    const std::optional<QString>& avatarConfig() const { return f_.avatarConfig; }

private:
    Fields f_;
};

} // namespace vellumora
