#pragma once

#include "hub/directory/node_record.h"
#include "hub/http/json.h"

#include <string_view>

namespace vellumora::hub {

// Node ids travel in paths: a library UUID or another id of letters, digits, '-' and '_'.
bool isValidNodeId(std::string_view nodeId);

// Reads a full registration record; any invalid field answers 400 and nothing is stored.
NodeFields readNodeFields(const Json& body);

// What anyone may read about a library (never its credentials, relay write token or device
// fingerprint).
Json profileJson(const NodeRow& row);
// The profile as its owner registered it: the public one with the device fingerprint.
Json ownerProfileJson(const NodeRow& row);
// The owner's view of its listing choices.
Json configJson(const NodeRow& row);

} // namespace vellumora::hub
