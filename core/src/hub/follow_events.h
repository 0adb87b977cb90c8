#pragma once

namespace vellumora::core::hub {

// The hub drops "new_follower" and "follow_request" events into this library's relay mailbox when
// another library follows it or asks to; they become notifications of the connections category.
void installFollowEventHandlers();

} // namespace vellumora::core::hub
