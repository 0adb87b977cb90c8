#pragma once

// Two installations of one owner linked as devices, the way the link-device and pairing pages
// do it on each: one offers a code, the other types it and joins at an address of the first (its
// listener, or a relay in front of it), both users confirm the same check code. A library can
// also be copied whole onto the other installation first.

#include "support/installation.h"

#include <cstdint>
#include <string>

namespace vellumora::scenarios {

struct DeviceLink
{
    // Each side's id of the other.
    std::int32_t onOfferer = 0;
    std::int32_t onJoiner = 0;
};

// `joiner` types the code `offerer` shows and joins at `offererUrl`; both confirm. The offerer
// calls the joiner `joinerName`, the joiner the offerer `offererName`.
DeviceLink linkDevices(const Installation& offerer, const std::string& offererName,
                       const Installation& joiner, const std::string& joinerName,
                       const std::string& offererUrl);

// `on` syncs with its linked device `deviceId` at `url` ("push", "pull" or "both"); answers the
// core's counts ({"sent_count", "received_count", "pending_review_count"}).
Json syncDevices(const Installation& on, std::int32_t deviceId, const std::string& direction,
                 const std::string& url);

// `target` takes a copy of `source`'s library through `sourceUrl`, as the join tab of the
// link-device page does, and keeps its UUID from then on. Answers the commit's counts.
Json copyLibrary(const Installation& source, Installation& target, const std::string& sourceUrl);

// The titles of `on`'s books, sorted.
std::vector<std::string> sortedTitles(const Installation& on);
// `on`'s book titled `title`; null when it has none (or more than one: a title twice fails).
Json bookTitled(const Installation& on, const std::string& title);
// A contact of `on` who borrows; answers its id.
std::int64_t addBorrower(const Installation& on, const std::string& name);
// `on` lends the copy to the contact today, for two weeks; answers the loan.
Json lendCopy(const Installation& on, std::int64_t copyId, std::int64_t contactId);

} // namespace vellumora::scenarios
