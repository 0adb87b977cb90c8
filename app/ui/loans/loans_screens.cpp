/*
 * Registers the loan, contact, borrowing and sale screens, each as a name, a QML view and a
 * factory that builds its controller when given the route's contents. The factories share the
 * application state and the router through pointers captured here, and hand controllers their
 * services and callbacks. Controllers therefore navigate, translate and close without knowing the
 * router. The state and the router's holder must outlive the registered factories.
 */
#include "ui/loans/loans_screens.h"

#include "platform/timer_scheduler.h"
#include "providers/relay_nudge_subscription.h"
#include "providers/theme_provider.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/translation_service.h"
#include "ui/frame/routing/app_router.h"
#include "ui/frame/state/app_state.h"
#include "ui/loans/borrow_sale/borrow_book_controller.h"
#include "ui/loans/borrow_sale/record_sale_controller.h"
#include "ui/loans/contacts/add_contact_controller.h"
#include "ui/loans/contacts/contact_details_controller.h"
#include "ui/loans/lists/loans_controller.h"
#include "utils/async/detached.h"

namespace vellumora {

namespace {

// The file name includes its folder below the loans directory, as in "lists/LoansScreen.qml", and
// is appended directly after the slash.
QUrl loansView(const char* fileName)
{
    return QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/loans/") + QLatin1String(fileName));
}

// Reads a typed argument of the route. Only the exact type counts and nothing is converted; an
// absent key gives an invalid variant, whose type does not match, and so none.
template <class T> std::optional<T> argOf(const RoutePage::Contents& contents, const char* key)
{
    const QVariant value = contents.args.value(QLatin1String(key));
    if (value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    // The cast is valid only because the type was compared just above; without that test it would
    // read foreign memory as a T.
    return *static_cast<const T*>(value.constData());
}

// A text argument of the route; none when it is absent.
std::optional<QString> textArgOf(const RoutePage::Contents& contents, const char* key)
{
    const QVariant value = contents.args.value(QLatin1String(key));
    // Both an absent and a null argument count as none, so they are not turned into an empty text.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

void subscribeLoansNudges(LoansController::NudgeStream& stream, QObject* owner,
                          std::function<void()> onNudge)
{
    // The name given here labels the subscription as the loans screen's; the stream, owner and
    // callback are passed on unchanged.
    subscribeRelayNudges(stream, owner, QStringLiteral("LoansScreen"), std::move(onNudge));
}

} // namespace

void registerLoansScreens(ScreenRegistry& screens, AppState& state,
                          const std::unique_ptr<AppRouter>& router)
{
    AppState* s = &state;
    // Points to the holder, not to the router in it. The router is looked up when a screen is
    // built or closed, so it may be created or replaced after the registration.
    const std::unique_ptr<AppRouter>* r = &router;
    // The locale is read at every call, so a text asked for after a language change comes in the
    // new language.
    auto translate = [s](const QString& key) {
        return TranslationService::translate(s->settings().locale(), key);
    };
    // Hands the result to the router's pop; when there is no router at that moment, the result is
    // dropped.
    auto closer = [r](QVariant result) {
        if (QPointer<AppRouter> nav = r->get())
            nav->pop(result);
    };

    screens.add(QStringLiteral("LoansScreen"), loansView("lists/LoansScreen.qml"),
                [s, r, translate](const RoutePage::Contents& contents) -> QObject* {
                    // Taken when the screen is built and captured by the callbacks below. As a
                    // guarded pointer it turns null if the router goes away before the controller
                    // does.
                    QPointer<AppRouter> nav = r->get();
                    // The values are matched to the fields by position, so their order must follow
                    // the declaration of Deps.
                    LoansController::Deps deps{
                        s->settings(),
                        s->api(),
                        s->loans(),
                        FfiService::instance(),
                        &s->hubDirectory(),
                        s->snackBars(),
                        TimerScheduler::system(),
                        translate,
                        [nav](QString location, QVariant extra) {
                            // Navigation is a coroutine while the callback returns nothing, so it
                            // is started detached; without a router the request to navigate is
                            // ignored.
                            if (nav)
                                runDetached(nav->go(std::move(location), std::move(extra)));
                        },
                        [nav](QString location) { runDetached(pushOn(nav, std::move(location))); },
                        subscribeLoansNudges,
                        {},
                        nav && nav->hasScreen(QStringLiteral("PeerBookListScreen")),
                        &s->libraryChanges()};
                    return new LoansController(std::move(deps), textArgOf(contents, "tab"),
                                               textArgOf(contents, "status"));
                });

    // The contact is optional here and passed on as it is, so this screen also opens without one,
    // unlike the contact details and borrowing screens below.
    screens.add(QStringLiteral("AddContactScreen"), loansView("contacts/AddContactScreen.qml"),
                [s, translate, closer](const RoutePage::Contents& contents) -> QObject* {
                    return new AddContactController(
                        AddContactController::Deps{s->contacts(), &AuthService::storedLibraryId,
                                                   s->snackBars(), translate, closer},
                        argOf<Contact>(contents, "contact"));
                });

    screens.add(QStringLiteral("ContactDetailsScreen"),
                loansView("contacts/ContactDetailsScreen.qml"),
                [s, r, translate, closer](const RoutePage::Contents& contents) -> QObject* {
                    const auto contact = argOf<Contact>(contents, "contact");
                    // There is nothing to show without a contact, so no controller is built. An
                    // argument of another type ends here too, since argOf does not convert.
                    if (!contact)
                        return nullptr;
                    QPointer<AppRouter> nav = r->get();
                    return new ContactDetailsController(
                        ContactDetailsController::Deps{s->contacts(), s->settings(), translate,
                                                       [nav](QString screen, QVariantMap args) {
                                                           // The page's task is returned to the controller
                                                           // instead of being detached, which leaves the
                                                           // controller free to await it.
                                                           return pushPageOn(nav, std::move(screen),
                                                                             std::move(args));
                                                       },
                                                       [closer] { closer(QVariant()); }},
                        *contact);
                });

    screens.add(QStringLiteral("BorrowBookScreen"), loansView("borrow_sale/BorrowBookScreen.qml"),
                [s, r, translate, closer](const RoutePage::Contents& contents) -> QObject* {
                    const auto contact = argOf<Contact>(contents, "contact");
                    // Borrowing needs to know the contact, so a route without one gets no
                    // controller.
                    if (!contact)
                        return nullptr;
                    QPointer<AppRouter> nav = r->get();
                    return new BorrowBookController(
                        BorrowBookController::Deps{s->books(), s->api(), s->copies(),
                                                   s->snackBars(), s->settings(), translate,
                                                   [nav](QString location, QVariant extra) {
                                                       // Returned rather than detached, as for the contact
                                                       // details.
                                                       return pushOn(nav, std::move(location),
                                                                     std::move(extra));
                                                   },
                                                   closer, [] { return QDate::currentDate(); }},
                        *contact);
                });

    screens.add(QStringLiteral("RecordSaleScreen"), loansView("borrow_sale/RecordSaleScreen.qml"),
                [s, r, translate, closer](const RoutePage::Contents& contents) -> QObject* {
                    const auto copy = argOf<Copy>(contents, "copy");
                    // The copy is required, while the book passed further down may be missing; the
                    // controller then receives an empty optional.
                    if (!copy)
                        return nullptr;
                    QPointer<AppRouter> nav = r->get();
                    // The current date is given as a function, not a value, so a screen left open
                    // past midnight reads the new day when it asks again.
                    return new RecordSaleController(
                        RecordSaleController::Deps{
                            s->api(), s->settings(), s->snackBars(), translate, closer,
                            [nav] {
                                // Opens the form for a new contact without waiting for it; nothing
                                // comes back to this callback.
                                if (nav)
                                    runDetached(nav->push(QStringLiteral("/contacts/add")));
                            },
                            [] { return QDate::currentDate(); }},
                        *copy, argOf<Book>(contents, "book"));
                });
}

} // namespace vellumora
