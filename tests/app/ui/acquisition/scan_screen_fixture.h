#pragma once

// The ISBN capture screen's controller over the real core, with a loopback catalogue that
// answers the look-ups, and the steps a user takes on it.

#include "app/ui/catalogue/forms/add_book_fixture.h"

#include "ui/acquisition/scan_screen_controller.h"

namespace vellumora::testing {

const QString kNewA = QStringLiteral("9780000000019");
const QString kNewB = QStringLiteral("9780000000026");
const QString kOwned = QStringLiteral("9780000000033");
const QString kNotOwned = QStringLiteral("9780000000040");
const QString kUnknown = QStringLiteral("9780000000057");

class ScanScreenTest : public AddBookTest
{
protected:
    std::unique_ptr<ScanScreenController> screen(QVariantMap args = {})
    {
        ScanServices services{
            *books,
            *copies,
            snacks,
            [this](const char* key) { return tr(key); },
            [this](QString isbn) { return lookupApi->lookupBook(isbn); },
            [this]() -> QCoro::Task<bool> {
                const bool answer = online;
                co_return answer;
            },
            [this](QString collectionId, std::int64_t bookId) -> QCoro::Task<void> {
                QList<Collection> joined = awaitTask(collections->getBookCollections(bookId));
                QStringList ids;
                for (const Collection& c : joined)
                    ids << c.id();
                ids << collectionId;
                co_await collections->updateBookCollections(bookId, ids);
            },
            [this](QString location, QVariantMap args) {
                opened << location;
                openedArgs << args;
            },
            [this](QVariant result) {
                closed = true;
                closedWith = result;
            },
            [this] { ++hubMarks; },
            [this] { refresh.refresh(); },
            [this] { ++hasBooksMarks; },
        };
        auto s =
            std::make_unique<ScanScreenController>(ScanArgs::fromMap(args), std::move(services));
        QObject::connect(s.get(), &ScanScreenController::changed, [this, raw = s.get()] {
            if (raw->saving() && (progress.isEmpty() || progress.last() != raw->saveProgress()))
                progress << raw->saveProgress();
        });
        s->start();
        return s;
    }

    // Waits for the screen's question and answers it (none: dismissed); returns its kind.
    static QString reply(ScanScreenController& s, std::optional<QVariant> value = std::nullopt)
    {
        if (!QTest::qWaitFor([&] { return !s.prompts()->open().isEmpty(); }, 5000))
            return {};
        const ViewPrompts::Open question = s.prompts()->open().first();
        if (value)
            s.prompts()->answer(question.serial, *value);
        else
            s.prompts()->dismiss(question.serial);
        return question.kind;
    }

    // Types one ISBN and waits until the screen takes the next one.
    static void enter(ScanScreenController& s, const QString& isbn)
    {
        s.setIsbnText(isbn);
        s.submit();
    }
    static void settle(ScanScreenController& s)
    {
        QTest::qWaitFor([&] { return !s.processing(); }, 5000);
    }
    // Types ISBNs the catalogue answers, one after the other.
    static void enterFound(ScanScreenController& s, std::initializer_list<QString> isbns)
    {
        for (const QString& isbn : isbns) {
            enter(s, isbn);
            settle(s);
        }
    }
    // Types the ISBN of a book the library holds and answers "addCopy"; false when the screen
    // asked something else.
    static bool enterForCopy(ScanScreenController& s, const QString& isbn)
    {
        enter(s, isbn);
        const bool asked = reply(s, QVariant("addCopy")) == QLatin1String("existingBook");
        settle(s);
        return asked;
    }

    void answerFound(const QString& isbn, const std::string& body)
    {
        answer(isbn.toStdString(), body);
    }

    Book stored(const QString& isbn)
    {
        std::optional<Book> book = awaitTask(books->findBookByIsbn(isbn));
        if (!book)
            throw std::runtime_error("no book with ISBN " + isbn.toStdString());
        return *book;
    }

    bool online = true;
    QList<QVariantMap> openedArgs;
    QList<double> progress;
};

} // namespace vellumora::testing
