#pragma once

#include <QtGlobal>

#include <memory>

namespace vellumora {

class AppRouter;
class AppState;
class BookNotesPage;
class ScreenRegistry;

// A notes view of one book over the application's shared notes, with a dictation button of its
// own; `router` opens the notes screen from the details page's section.
BookNotesPage* makeBookNotesPage(AppState& state, AppRouter* router, qint64 bookId);

// The notes screen of a book.
void registerBookNotesScreens(ScreenRegistry& screens, AppState& state,
                              const std::unique_ptr<AppRouter>& router);

} // namespace vellumora
