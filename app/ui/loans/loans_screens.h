#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The loans screen, the contact form and details, the borrowing and the sale pages with the
// services they use. The router is made after its screens are registered: the factories read it
// when they run.
void registerLoansScreens(ScreenRegistry& screens, AppState& state,
                          const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
