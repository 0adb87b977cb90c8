// The copies screen over the real core: the numbered list with its price line, the sheet's price
// with either decimal separator, the sheet kept open on a price that does not read, and deletion.

#include "app/ui/catalogue/forms/add_book_fixture.h"

#include "ui/catalogue/copies_notes/book_copies_controller.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Adds a copies controller whose questions are answered by the fixture: confirm decides between
// yes and dismissal, and may be changed between two deletions.
class BookCopies : public AddBookTest
{
protected:
    // The first fetch has finished when the controller is returned, so a test can read rows() at
    // once.
    std::unique_ptr<BookCopiesController> screen(std::int64_t bookId)
    {
        auto s = std::make_unique<BookCopiesController>(*copies, *settings, snacks, bookId, "Dune");
        QObject::connect(s->prompts(), &ViewPrompts::requested,
                         [p = s->prompts(), this](int serial, const QString&, const QVariantMap&) {
                             // The reply waits for the next turn of the event loop, so the code
                             // that asked can finish asking first. With p as the timer's context,
                             // the reply is dropped if the prompts object goes before it fires.
                             // confirm is read at that moment, not when the screen is made.
                             QTimer::singleShot(0, p, [p, serial, this] {
                                 if (confirm)
                                     p->answer(serial, true);
                                 else
                                     p->dismiss(serial);
                             });
                         });
        awaitTask(s->fetchCopies());
        return s;
    }
    std::int64_t book()
    {
        // Creating a book may bring copies along, so they are deleted here and the tests can count
        // from zero.
        const auto id = *awaitTask(books->createBook({{"title", "Dune"}})).id();
        for (const Copy& c : awaitTask(copies->getBookCopies(id)))
            awaitTask(copies->deleteCopy(*c.id()));
        return id;
    }
    bool confirm = true;
};

TEST_P(BookCopies, AddsWithACommaPriceAndShowsTwoDecimals)
{
    awaitTask(settings->setCommerceEnabled(true));
    const auto id = book();
    auto s = screen(id);
    EXPECT_FALSE(s->loading());
    EXPECT_TRUE(s->rows().isEmpty());

    // -1 opens the sheet for a new copy; zero or more is the index of the row to edit.
    s->openSheet(-1);
    // With both a comma and a point the price does not read as a number. The sheet stays open with
    // the error marked, and the core is asked directly to show that nothing was stored.
    s->setSheetPrice("1,234.5");
    awaitTask(s->saveSheetNow());
    EXPECT_TRUE(s->sheetOpen());
    EXPECT_TRUE(s->priceInvalid());
    EXPECT_TRUE(awaitTask(copies->getBookCopies(id)).isEmpty());

    // A single comma counts as the decimal separator: "12,5" is stored as 12.5 and the row shows
    // "12.50" with the currency.
    s->setSheetPrice("12,5");
    s->setSheetNotes("  ");
    awaitTask(s->saveSheetNow());
    EXPECT_FALSE(s->sheetOpen());
    const QList<Copy> stored = awaitTask(copies->getBookCopies(id));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_DOUBLE_EQ(stored.first().price().value_or(0), 12.5);
    // Notes are stored as typed, blanks included.
    EXPECT_EQ(stored.first().notes().value_or(""), "  ");
    ASSERT_EQ(s->rows().size(), 1);
    const QVariantMap row = s->rows().first().toMap();
    EXPECT_EQ(row["priceText"].toString(), "12.50 " + settings->currency());

    // Editing opens with the stored values; with commerce off the price is sent back unchanged.
    awaitTask(settings->setCommerceEnabled(false));
    s->openSheet(0);
    // The sheet fills in the stored number, with a point and no padding, and not the "12,5" that
    // was typed.
    EXPECT_EQ(s->sheetPrice(), "12.5");
    s->setSheetStatus("lost");
    awaitTask(s->saveSheetNow());
    const Copy edited = awaitTask(copies->getBookCopies(id)).first();
    EXPECT_EQ(edited.status(), "lost");
    EXPECT_DOUBLE_EQ(edited.price().value_or(0), 12.5);
    // The row hides the price while commerce is off, although the copy still holds it.
    EXPECT_EQ(s->rows().first().toMap()["priceText"].toString(), "");
}

TEST_P(BookCopies, NumberingRestartsAfterADeleteAndOnlyAfterConfirmation)
{
    const auto id = book();
    for (const char* status : {"available", "lost", "damaged"})
        awaitTask(copies->createCopy({{"book_id", id}, {"status", status}}));
    auto s = screen(id);
    ASSERT_EQ(s->rows().size(), 3);
    confirm = false;
    // The awaited task includes the question: the event loop runs while waiting, which lets the
    // fixture's timer reply.
    awaitTask(s->deleteCopy(*s->copies().first().id()));
    EXPECT_EQ(s->rows().size(), 3);
    confirm = true;
    awaitTask(s->deleteCopy(*s->copies().first().id()));
    ASSERT_EQ(s->rows().size(), 2);
    // Numbers come from the position in the list, so the two copies left are 1 and 2 and not 2 and
    // 3.
    EXPECT_EQ(s->rows().first().toMap()["number"].toInt(), 1);
    EXPECT_TRUE(s->rows().first().toMap()["title"].toString().endsWith(" #1"));
    EXPECT_EQ(s->rows().at(1).toMap()["number"].toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, BookCopies, kBothModes, modeName);

} // namespace
