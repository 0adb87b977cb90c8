/*
 * Builds the edit form on a stored book and gives it services that either reach the real core or
 * note down their calls in the fixture. A test stores a book, may replace its copies, sets the
 * answer to questions and the next cover, then opens the form, which is returned fully loaded.
 * Afterwards it compares the core's data with the notes. The notes outlast a form, so a test that
 * opens several has to reset those it checks again.
 */
#pragma once

// The edit form over the real core, with the look-up, the cover pick, the finished-book news and
// the questions answered by the test.

#include "app/ui/catalogue/forms/add_book_fixture.h"

#include "ui/catalogue/details/book_details_controller.h"
#include "ui/catalogue/forms/edit_book_controller.h"

#include <algorithm>

namespace vellumora::testing {

class EditBookTest : public AddBookTest
{
protected:
    std::int64_t bookWith(nlohmann::ordered_json fields)
    {
        return *awaitTask(books->createBook(std::move(fields))).id();
    }
    // The book's copies replaced by one copy per status.
    void setCopies(std::int64_t id, const QStringList& statuses)
    {
        // Existing copies go first, including one the catalogue made for a new book, so exactly
        // the given statuses remain.
        for (const Copy& c : awaitTask(copies->getBookCopies(id)))
            awaitTask(copies->deleteCopy(*c.id()));
        for (const QString& status : statuses)
            awaitTask(copies->createCopy({{"book_id", id}, {"status", status.toStdString()}}));
    }
    QStringList copyStatuses(std::int64_t id)
    {
        QStringList statuses;
        for (const Copy& c : awaitTask(copies->getBookCopies(id)))
            statuses << c.status();
        // Sorted, so a comparison does not depend on the core's order; expected lists must be
        // sorted too.
        std::sort(statuses.begin(), statuses.end());
        return statuses;
    }

    std::unique_ptr<EditBookController> edit(std::int64_t id)
    {
        // The services refer to members of this fixture, so the returned form must not outlive it.
        EditBookServices services{
            *books,
            *copies,
            *collections,
            *tags,
            *settings,
            snacks,
            celebrations,
            [this](QVariant result) {
                closed = true;
                closedWith = result;
            },
            [this](QString location) { opened << location; },
            [this] { ++hubMarks; },
            [this](ImageFilePicker&, std::int64_t, bool) -> QCoro::Task<std::optional<QString>> {
                // Read at each request, so a test can change the cover between two calls; none
                // stands for a cancelled pick.
                std::optional<QString> picked = nextCover;
                co_return picked;
            },
            [this](QString address) { evicted << address; },
            false,
        };
        services.lookup = [this](QString isbn) { return lookupApi->lookupBook(isbn); };
        auto f = std::make_unique<EditBookController>(awaitTask(books->getBook(id)),
                                                      std::move(services));
        QObject::connect(
            f->prompts(), &ViewPrompts::requested,
            [this, p = f->prompts()](int serial, const QString& kind, const QVariantMap&) {
                asked << kind;
                // The reply waits for the next turn of the event loop, after the signal has
                // returned. promptAnswer is read only then, and with p as context the reply is
                // dropped if the prompts are gone.
                QTimer::singleShot(0, p, [p, serial, this] {
                    if (promptAnswer)
                        p->answer(serial, *promptAnswer);
                    else
                        p->dismiss(serial);
                });
            });
        awaitTask(f->load());
        return f;
    }

    // The titles the book-complete overlay celebrated.
    struct Finished : BookCelebrations
    {
        QStringList& titles;
        explicit Finished(QStringList& t) : titles(t) {}
        void bookComplete(const QString& title) override { titles << title; }
    };
    // Declared before celebrations, which keeps a reference to this list.
    QStringList finished;
    Finished celebrations{finished};
    QStringList evicted;
    QStringList asked;
    std::optional<QVariant> promptAnswer;
    std::optional<QString> nextCover;
};

} // namespace vellumora::testing
