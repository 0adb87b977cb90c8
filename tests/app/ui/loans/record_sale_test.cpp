// Recording a sale: reading the typed price, the prefilled price and its hint, the buyer and the
// day stored by the real core, and the book page's choice of the copy to sell.

#include "app/ui/catalogue/details/book_details_fixture.h"
#include "app/ui/loans/loans_fixture.h"

#include "ui/loans/borrow_sale/person_list_model.h"
#include "ui/loans/borrow_sale/record_sale_controller.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// The value of a type without default constructor that a variant holds.
template <class T> const T& held(const QVariant& value)
{
    // The cast below is unchecked, so the exact type is compared first. QVariant's own value<T>()
    // cannot be used, as it needs a default constructor.
    EXPECT_EQ(value.metaType(), QMetaType::fromType<T>());
    // The reference points into the variant's storage, so it must be used while that variant
    // lives.
    return *static_cast<const T*>(value.constData());
}

TEST(SalePrice, EitherSeparatorAndOnlyFiniteNumbersOfZeroOrMore)
{
    // An empty result means the text is refused. "1e3" and "+4" are numbers to many parsers but
    // not here, and "12,5,0" fails for its second separator. Surrounding spaces and a missing
    // digit on one side of the separator are accepted.
    const struct
    {
        const char* typed;
        std::optional<double> read;
    } cases[] = {
        {"12,50", 12.5}, {"12.5", 12.5}, {" 3 ", 3.0}, {"0", 0.0},  {",5", 0.5},
        {"7.", 7.0},     {"12,5,0", {}}, {"-3", {}},   {"nan", {}}, {"inf", {}},
        {"1e3", {}},     {"", {}},       {"12 €", {}}, {"+4", {}},
    };
    // Read as UTF-8 because of the euro sign in one case.
    for (const auto& c : cases)
        EXPECT_EQ(RecordSaleController::parsePrice(QString::fromUtf8(c.typed)), c.read) << c.typed;

    // A whole number keeps one decimal, and other values get the fewest digits that read back the
    // same, so 0.1 does not turn into a long binary approximation.
    EXPECT_EQ(RecordSaleController::shortestDecimal(10), QString("10.0"));
    EXPECT_EQ(RecordSaleController::shortestDecimal(12.5), QString("12.5"));
    EXPECT_EQ(RecordSaleController::shortestDecimal(0.1), QString("0.1"));
    EXPECT_EQ(RecordSaleController::shortestDecimal(19.99), QString("19.99"));
}

// Tests of the sale form without its page. A close lands in closedWith, snack bars in messages,
// and prompts are answered by the answer function.
class RecordSale : public LoansTest
{
protected:
    // Each form has its own prompts object, so the answers are connected here for each new one.
    // They may still be set after this call.
    std::unique_ptr<RecordSaleController> open(Copy copy, std::optional<Book> book)
    {
        auto sale = std::make_unique<RecordSaleController>(
            RecordSaleController::Deps{*api, *settings, snackBars, &LoansTest::key, close(),
                                       [this] { ++addContactOpened; },
                                       [] { return QDate::currentDate(); }},
            std::move(copy), std::move(book));
        answerPrompts(sale->prompts());
        return sale;
    }
    // Without an id given, the copy is number 7 and exists only in memory, which is enough for
    // tests that never store a sale.
    static Copy copyPriced(std::optional<double> price, std::int64_t id = 7)
    {
        Copy::Fields f;
        f.id = id;
        f.price = price;
        return Copy(f);
    }
    static Book bookPriced(std::optional<double> price)
    {
        // An absent price leaves the key out of the JSON instead of writing null.
        return Book::fromJson(
            price ? ordered_json{{"title", "Le Rouge et le Noir"}, {"price", *price}}
                  : ordered_json{{"title", "Le Rouge et le Noir"}});
    }
    // The stored sales as the export lists them: column name → value, per row.
    QList<QVariantMap> storedSales()
    {
        const ordered_json table = awaitTask(server.get("/api/export")).data["tables"]["sales"];
        QList<QVariantMap> out;
        for (const auto& row : table["rows"]) {
            QVariantMap sale;
            // Names and cells are matched by position. Cells that are not strings are kept as JSON
            // text, so a missing value reads "null" and a price reads "12.5".
            for (std::size_t i = 0; i < table["columns"].size(); ++i)
                sale.insert(QString::fromStdString(table["columns"][i].get<std::string>()),
                            QString::fromStdString(row[i].is_string() ? row[i].get<std::string>()
                                                                      : row[i].dump()));
            out.append(sale);
        }
        return out;
    }
    int addContactOpened = 0;
};

TEST_P(RecordSale, ThePriceStartsFromTheCopyElseTheBookAndTheHintShowsBothInTheCurrency)
{
    // The copy's price wins over the book's, so 12.5 and 15.0 start the field at "12.5" while the
    // hint shows both. A copy priced 0.0 leaves the field empty but still appears in the hint.
    const struct
    {
        std::optional<double> copy;
        std::optional<double> book;
        const char* text;
        const char* hint;
    } cases[] = {
        {12.5, 15.0, "12.5", "copy_price: 12.50 EUR | book_price: 15.00 EUR"},
        {{}, 10.0, "10.0", "book_price: 10.00 EUR"},
        {0.0, {}, "", "copy_price: 0.00 EUR"},
        {{}, {}, "", ""},
    };
    for (const auto& c : cases) {
        // The field is filled when the form is created, so each case needs a form of its own.
        auto sale = open(copyPriced(c.copy), bookPriced(c.book));
        EXPECT_EQ(sale->priceText(), QString(c.text));
        EXPECT_EQ(sale->priceHint(), QString(c.hint));
    }
    auto sale = open(copyPriced(12.5), std::nullopt);
    EXPECT_FALSE(sale->hasBook());
    // Without a book the label falls back to the copy's number, the 7 that copyPriced() gives.
    EXPECT_EQ(sale->copyLabel(), QString("copy_label #7"));
}

TEST_P(RecordSale, BadPricesStopTheSaleAndAGoodOneIsStoredOnThePickedDay)
{
    // Unlike the price tests, this one needs a book and a copy that the core knows, since the sale
    // is really stored.
    const auto bookId = createBook("Le Rouge et le Noir");
    const auto copyId = createCopy(bookId, {{"status", "available"}, {"price", 9.0}});
    const Contact buyer =
        storedContact({{"name", "Curie"}, {"first_name", "Marie"}, {"email", "marie@example.org"}});
    auto sale = open(copyPriced(9.0, copyId), std::nullopt);
    // An empty field has its own message; anything else that cannot be read as a price shares the
    // second one.
    for (const auto& [typed, message] : {std::pair{"", "enter_sale_price"},
                                         {"-3", "invalid_sale_price"},
                                         {"nan", "invalid_sale_price"}}) {
        sale->setPriceText(QString::fromLatin1(typed));
        awaitTask(sale->recordSale());
        EXPECT_EQ(sale->priceError(), QString(message)) << typed;
    }
    // None of the three attempts may have reached the core.
    EXPECT_TRUE(storedSales().isEmpty());

    // One function answers both prompts by kind: a day for the date picker, row 0 for the buyer
    // sheet, and nothing for other kinds.
    answer = [](const QString& kind, const QVariantMap&) -> QVariant {
        if (kind == "datePicker")
            return QDate(2024, 3, 5).startOfDay();
        if (kind == "buyerSheet")
            return 0;
        return {};
    };
    awaitTask(sale->pickSaleDate());
    EXPECT_EQ(sale->saleDate(), QDate(2024, 3, 5));
    // The picker is limited to days from 2010 up to today, so a sale cannot be dated in the future
    // through it.
    EXPECT_EQ(lastArgs.value("first").toDate(), QDate(2010, 1, 1));
    EXPECT_EQ(lastArgs.value("last").toDate(), QDate::currentDate());
    awaitTask(sale->chooseBuyer());
    // Row 0 is Marie Curie, the only contact stored in this test.
    ASSERT_TRUE(sale->buyer());
    EXPECT_EQ(sale->buyerText(), QString("Marie Curie"));
    EXPECT_EQ(sale->buyers()->rows().first().detail, QString("marie@example.org"));

    sale->setPriceText(QStringLiteral("12,50"));
    awaitTask(sale->recordSale());
    // Closed exactly once, so the refused attempts left the form open.
    EXPECT_EQ(closedWith, QVariantList({true}));
    EXPECT_EQ(messages.last(), QString("success: sale_recorded"));
    const auto sales = storedSales();
    ASSERT_EQ(sales.size(), 1);
    EXPECT_EQ(sales[0].value("sale_price").toDouble(), 12.5);
    // Only the day is compared, as a time may follow it in the stored text.
    EXPECT_TRUE(sales[0].value("sold_at").toString().startsWith("2024-03-05"))
        << sales[0].value("sold_at").toString().toStdString();
    EXPECT_EQ(sales[0].value("contact_id").toString(), QString::number(*buyer.id()));
    // Notes left blank are stored as null, not as an empty string.
    EXPECT_EQ(sales[0].value("notes").toString(), QString("null"));
}

TEST_P(RecordSale, WithoutContactsTheBuyerRowOffersTheContactForm)
{
    auto sale = open(copyPriced(5.0), std::nullopt);
    // With no contact to choose from, the buyer stays unset and a snack bar offers to add one.
    awaitTask(sale->chooseBuyer());
    EXPECT_FALSE(sale->buyer());
    EXPECT_EQ(messages.last(), QString("info: no_contacts"));
    EXPECT_EQ(snackBars.actionLabel(), QString("add"));
    snackBars.runAction();
    EXPECT_EQ(addContactOpened, 1);
    // Running the action also puts the snack bar away.
    EXPECT_FALSE(snackBars.showing());
}

TEST_P(RecordSale, ASaleTheCoreRefusesKeepsTheFormFilled)
{
    // No copy with this number was stored, so the core turns the sale down.
    auto sale = open(copyPriced(5.0, 987654), std::nullopt);
    sale->setNotes(QStringLiteral("Corner bent"));
    awaitTask(sale->recordSale());
    EXPECT_TRUE(closedWith.isEmpty());
    // Cleared after a failure too, so the user can try again with what was typed.
    EXPECT_FALSE(sale->submitting());
    // The first "error" is the kind of the snack bar, the second begins its text.
    EXPECT_TRUE(messages.last().startsWith("error: error: ")) << messages.last().toStdString();
    EXPECT_EQ(sale->notes(), QString("Corner bent"));
    EXPECT_EQ(sale->priceText(), QString("5.0"));
}

INSTANTIATE_TEST_SUITE_P(Core, RecordSale, kBothModes, modeName);

// The book page's sell action: one available copy goes straight to the form, several ask which;
// a recorded sale reads the copies again.
class SellFromBookPage : public BookDetailsTest
{
};

TEST_P(SellFromBookPage, OneCopyGoesStraightAndSeveralAskWhich)
{
    // Commerce is switched on and loaded before the page is built, so that its sell action is
    // offered.
    prefs().set(QStringLiteral("commerceEnabled"), true);
    awaitTask(settings->loadSettings());
    const auto id = createBook("For sale");
    const auto first = createCopy(id, {{"status", "available"}});
    QList<QVariantMap> handed;
    // Builds a new page each time, so copies added in between are read. The list of handed
    // arguments is shared and grows across both pages.
    auto opened = [&] {
        BookDetailsController::Deps d = deps();
        // Stands in for the sale form: it records what the page hands over and returns true, as a
        // recorded sale would.
        d.navigation.pushPage = [&](QString screen, QVariantMap args) -> QCoro::Task<QVariant> {
            pushed.append(screen);
            handed.append(args);
            co_return QVariant(true);
        };
        page = std::make_unique<BookDetailsController>(std::move(d), id, std::nullopt);
        QObject::connect(page->prompts(), &ViewPrompts::requested,
                         [this](int serial, const QString& kind, const QVariantMap& args) {
                             asked.append(kind);
                             lastArgs = args;
                             ViewPrompts* prompts = page->prompts();
                             // Queued so that the answer arrives after the signal has returned,
                             // not in the middle of it. The value 1 picks the second entry.
                             QMetaObject::invokeMethod(
                                 prompts, [=] { prompts->answer(serial, 1); },
                                 Qt::QueuedConnection);
                         });
        reload();
    };
    opened();
    ASSERT_TRUE(page->actions().value("sell").toBool());
    awaitTask(page->sellBook());
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_EQ(handed.size(), 1);
    // The copy goes to the form as an object, so its id shows which one was chosen.
    EXPECT_EQ(held<Copy>(handed[0].value("copy")).id(), first);
    EXPECT_EQ(held<Book>(handed[0].value("book")).title(), QString("For sale"));

    // A second copy for sale and a loaned one: three copies in all, but only the two available
    // ones are offered.
    const auto second = createCopy(id, {{"status", "available"}});
    createCopy(id, {{"status", "loaned"}});
    opened();
    awaitTask(page->sellBook());
    EXPECT_EQ(asked, QStringList({"selectCopy"}));
    EXPECT_EQ(lastArgs.value("entries").toList().size(), 2);
    EXPECT_EQ(lastArgs.value("entries").toList()[1].toMap().value("label"),
              QString("copy_label #%1").arg(second));
    ASSERT_EQ(handed.size(), 2);
    // The answer 1 must lead to the second entry's copy, not to the first or the loaned one.
    EXPECT_EQ(held<Copy>(handed[1].value("copy")).id(), second);
    // Released once the form has closed, so the action can be used again.
    EXPECT_FALSE(page->actions().value("sellBusy").toBool());
}

// Runs for the single value true, not for both modes like the suites above.
INSTANTIATE_TEST_SUITE_P(Core, SellFromBookPage, ::testing::Values(true), modeName);

} // namespace
