#pragma once

// What a library sends to register in the hub's directory, as the directory tests register one:
// listed, open to everyone with approval, in Paris, lending its books.

#include "protocol/records/hub_records.h"

#include <string>

namespace vellumora::testing {

inline protocol::CoreRegisterParams listedLibrary(std::string nodeId, std::string name,
                                                  int bookCount)
{
    protocol::CoreRegisterParams p;
    p.nodeId = std::move(nodeId);
    p.displayName = std::move(name);
    p.bookCount = bookCount;
    p.isListed = true;
    p.requiresApproval = true;
    p.acceptFrom = "everyone";
    p.locationCountry = "FR";
    p.locationCityId = 2988507;
    p.allowBorrowing = true;
    return p;
}

} // namespace vellumora::testing
