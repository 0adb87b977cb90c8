#pragma once

#include <string>

namespace vellumora::hub {

// Route patterns (matched whole). Everything of the directory lives under /api/directory/ so that
// the relay, invite, city, feedback and peer paths sit beside it without overlap.
inline const std::string kNodesPath = "/api/directory/nodes";
inline const std::string kNodePath = kNodesPath + "/([A-Za-z0-9_-]{1,64})";
inline const std::string kIdSegment = "([0-9]{1,19})";
inline const std::string kFeedbackPath = "/api/feedback";
inline const std::string kInvitesPath = "/api/invite";

} // namespace vellumora::hub
