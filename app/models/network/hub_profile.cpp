/*
 * Turns the core's profile record into the application's immutable profile, copying numbers and
 * flags and converting UTF-8 text to QString.
 */
#include "models/network/hub_profile.h"

#include "protocol/records/hub_records.h"

namespace vellumora {
namespace {

// None stays none and an empty text stays a present, empty one, so readers can still tell a field
// left out from one left blank.
std::optional<QString> optionalProfileText(const std::optional<std::string>& s)
{
    return s ? std::optional(QString::fromStdString(*s)) : std::nullopt;
}

} // namespace

HubProfile HubProfile::fromCore(const protocol::CoreHubProfile& record)
{
    return HubProfile(Fields{
        .nodeId = QString::fromStdString(record.nodeId),
        .displayName = QString::fromStdString(record.displayName),
        .description = optionalProfileText(record.description),
        .bookCount = record.bookCount,
        .locationCountry = optionalProfileText(record.locationCountry),
        .locationCityId = record.locationCityId,
        .requiresApproval = record.requiresApproval,
        .allowBorrowing = record.allowBorrowing,
        .website = optionalProfileText(record.website),
        .avatarConfig = optionalProfileText(record.avatarConfig),
    });
}

} // namespace vellumora
