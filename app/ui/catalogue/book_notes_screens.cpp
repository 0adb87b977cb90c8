/*
 * Builds the page object behind a notes view and registers the screen that shows one. The
 * registered route and the book details page both go through makeBookNotesPage(), so each view
 * gets a speech button of its own over the same shared notes.
 */
#include "ui/catalogue/book_notes_screens.h"

#include "providers/theme_provider.h"
#include "ui/catalogue/copies_notes/book_notes_page.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "utils/async/detached.h"

#include <QPointer>

namespace vellumora {

BookNotesPage* makeBookNotesPage(AppState& state, AppRouter* router, qint64 bookId)
{
    const ThemeProvider* settings = &state.settings();
    // Given a function instead of a fixed locale, so the button can ask for the language in force
    // when it needs it.
    auto* speech = new SpeechNoteButton(state.speech(), state.snackBars(),
                                        [settings] { return settings->locale(); });
    // A view may ask to navigate after the router is gone; the guarded pointer turns that into a
    // no-op.
    QPointer<AppRouter> nav = router;
    return new BookNotesPage(state.bookNotes(), bookId, settings->speechToTextEnabled(), speech,
                             [nav](QString location, QVariant extra) {
                                 if (nav)
                                     runDetached(nav->push(std::move(location), std::move(extra)));
                             });
}

void registerBookNotesScreens(ScreenRegistry& screens, AppState& state,
                              const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    const std::unique_ptr<AppRouter>* r = &router;
    screens.add(
        QStringLiteral("BookNotesScreen"),
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/catalogue/copies_notes/BookNotesScreen.qml")),
        [s, r](const RoutePage::Contents& contents) -> QObject* {
            // A missing or unreadable bookId becomes 0, and the page is still made.
            return makeBookNotesPage(*s, r->get(),
                                     contents.args.value(QStringLiteral("bookId")).toLongLong());
        });
}

} // namespace vellumora
