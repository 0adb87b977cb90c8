#pragma once

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class ScreenRegistry;

// The edit form and the copies screen of a book.
void registerEditBookScreens(ScreenRegistry& screens, AppState& state,
                             const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
