/*
 * Lets a test drive a collection page without its surrounding application and then look at what
 * the page did. Helpers set up books, collections and loans through the core and read copies,
 * loans and ownership back from it. The page is built with callbacks that append to plain members
 * such as pushed, closedWith and sharedNames, while snack-bar messages and questions are collected
 * through signals. Members such as answer, pushAnswer and shareFailure steer the replies, so they
 * must be set before the action that triggers them.
 */
#pragma once

// A collection's page over the real core (both client modes): the repositories the application
// gives it, a snack-bar host whose messages are kept, and the page's questions answered by the
// test.

#include "app/data/catalogue_services_fixture.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/collections/detail/collection_detail_controller.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QTimer>

#include <functional>

namespace vellumora::testing {

class CollectionDetailTest : public CatalogueServicesTest
{
protected:
    void SetUp() override
    {
        CatalogueServicesTest::SetUp();
        QObject::connect(&snacks, &SnackBarHost::changed, [this] {
            if (snacks.showing() && (snackLog.isEmpty() || snackLog.last() != snacks.message()))
                snackLog << snacks.kind() + ": " + snacks.message();
        });
    }

    // The title and owned arguments overwrite the same keys in more, which serves for further
    // fields. The creation has to succeed, as the id is read without a look at the status.
    std::int64_t bookWith(const std::string& title, bool owned,
                          nlohmann::ordered_json more = nlohmann::ordered_json::object())
    {
        more["title"] = title;
        more["owned"] = owned;
        const HttpResponse created = awaitTask(server.post("/api/books", more));
        return created.data["id"].get<std::int64_t>();
    }
    // Books are added one after another in list order. The returned value was taken before that,
    // so it does not reflect the added books.
    Collection collectionOf(const QString& name, const QList<std::int64_t>& bookIds,
                            std::optional<QString> description = std::nullopt)
    {
        const Collection made = awaitTask(collections->createCollection(name, description));
        for (const std::int64_t id : bookIds)
            awaitTask(api->addBookToCollection(made.id(), id));
        return made;
    }
    // Lends a copy of the book to a new contact: the copy becomes "loaned".
    std::int64_t lend(std::int64_t copyId)
    {
        const auto contact = createContact("Ada");
        const nlohmann::ordered_json body = {{"copy_id", copyId},
                                             {"contact_id", contact},
                                             {"loan_date", "2025-01-10"},
                                             {"due_date", "2025-01-31"}};
        // The loan's id sits inside a "loan" object in this reply, while a new book's id is at the
        // top level.
        const HttpResponse loan = awaitTask(server.post("/api/loans", body));
        return loan.data["loan"]["id"].get<std::int64_t>();
    }
    int activeLoans()
    {
        return int(awaitTask(server.get("/api/loans?status=active")).data["loans"].size());
    }
    // The book's copies as "status" or "status temporary", in the core's order.
    QStringList copiesOf(std::int64_t bookId)
    {
        // A loaned temporary copy reads "loaned temporary"; a book without copies gives an empty
        // list.
        QStringList out;
        for (const Copy& c : awaitTask(copies->getBookCopies(bookId)))
            out << c.status() + (c.isTemporary() ? QStringLiteral(" temporary") : QString());
        return out;
    }
    bool ownedFlag(std::int64_t bookId) { return awaitTask(books->getBook(bookId)).owned(); }

    // The callbacks capture this fixture, so the page must be destroyed before it. The first load
    // has finished when the page is returned.
    std::unique_ptr<CollectionDetailController> page(const Collection& collection)
    {
        auto p = std::make_unique<CollectionDetailController>(
            collection, CollectionDetailController::Services{
                            *collections,
                            *books,
                            *copies,
                            *api,
                            *settings,
                            snacks,
                            [this](Collection shared) -> QCoro::Task<ShareSheet::Outcome> {
                                // Noted before the possible throw, so a failed share still leaves
                                // its name here.
                                sharedNames << shared.name();
                                if (shareFailure)
                                    throw std::runtime_error("the share sheet is gone");
                                const ShareSheet::Outcome outcome = shareOutcome;
                                co_return outcome;
                            },
                            [this] { ++catalogueChanges; },
                            [this](QString location, QVariant extra) -> QCoro::Task<QVariant> {
                                pushed << location;
                                pushedExtras << extra;
                                const QVariant answer = pushAnswer;
                                co_return answer;
                            },
                            [this](QVariant value) { closedWith << value; },
                        });
        // Connected before the first load, so a question raised during it is recorded and answered
        // too.
        answerQuestionsOf(p->prompts());
        QObject::connect(p.get(), &CollectionDetailController::swipeSettled,
                         [this](qint64 id) { settled << id; });
        awaitTask(p->refreshNow());
        return p;
    }

    // The screen's questions are recorded and answered through `answer` (unless held).
    void answerQuestionsOf(ViewPrompts* prompts)
    {
        QObject::connect(prompts, &ViewPrompts::requested,
                         [this, prompts](int serial, const QString& kind, const QVariantMap& args) {
                             // Recorded ahead of the hold check, so a held question shows up here
                             // as well.
                             asked << kind;
                             askedArgs << args;
                             if (holdQuestions)
                                 return;
                             const std::optional<QVariant> reply =
                                 answer ? answer(kind, args) : std::nullopt;
                             // The reply is chosen now but delivered from the event loop, after
                             // the signal has returned to whoever asked. With prompts as the
                             // timer's context, nothing is delivered once the page is gone.
                             QTimer::singleShot(0, prompts, [prompts, serial, reply] {
                                 // Only a missing reply dismisses; an empty QVariant still counts
                                 // as an answer.
                                 if (reply)
                                     prompts->answer(serial, *reply);
                                 else
                                     prompts->dismiss(serial);
                             });
                         });
    }

    // Reads the locale at each call, so expected texts follow a language change within a test.
    QString tr(const char* key, const TranslationParams& params = {}) const
    {
        return TranslationService::translate(settings->locale(), QString::fromLatin1(key), params);
    }

    SnackBarHost snacks;
    QStringList snackLog;
    // How the test answers the page's questions (none: dismissed); kept open when held.
    std::function<std::optional<QVariant>(const QString& kind, const QVariantMap& args)> answer;
    bool holdQuestions = false;
    QStringList asked;
    // Same index as asked: askedArgs[0] belongs to asked[0].
    QList<QVariantMap> askedArgs;
    QStringList pushed;
    // Runs parallel to pushed, one extra per location.
    QVariantList pushedExtras;
    QVariant pushAnswer;
    QVariantList closedWith;
    QList<qint64> settled;
    QStringList sharedNames;
    ShareSheet::Outcome shareOutcome = ShareSheet::Outcome::Saved;
    // Takes precedence over shareOutcome, which is then not read.
    bool shareFailure = false;
    int catalogueChanges = 0;
};

// The collection page's tests, in both client modes (instantiated with them once).
class CollectionDetail : public CollectionDetailTest
{
};

} // namespace vellumora::testing
