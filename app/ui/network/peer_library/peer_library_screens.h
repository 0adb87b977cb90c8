#pragma once

#include <QVariantMap>

#include <functional>

namespace vellumora {

class AppState;
class PeerLibraryController;

// The page of another library's catalogue over the application's shared state, from the route's
// arguments ("id", "name", "url", "hasRelayCredentials", "nodeId", "caption", "initialSearch").
// `back` leaves the page.
PeerLibraryController* makePeerLibraryController(AppState& state, const QVariantMap& args,
                                                 std::function<void()> back);

} // namespace vellumora
