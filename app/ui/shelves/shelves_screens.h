#pragma once

#include <memory>

class QObject;

namespace vellumora {

class AppRouter;
class AppState;
class LibraryController;
class ScreenRegistry;

// The shelf manager page ("/shelves-management"). The router is made after its screens are
// registered: the factories read it when they run.
void registerShelvesScreens(ScreenRegistry& screens, AppState& state,
                            const std::unique_ptr<AppRouter>& router);

// Gives the library page its shelves tab (not while the page lists one shelf's books).
void attachShelvesTab(LibraryController& library, AppState& state, AppRouter* router);

} // namespace vellumora
