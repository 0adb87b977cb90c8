// The add form's ISBN look-up through the real core, whose outside catalogues are loopback
// stand-ins: a book only the national library's catalogue knows fills the form once that source
// is switched on in the search settings, and catalogues out of reach are told as such.

#include "app/support/outside_catalogues.h"
#include "app/ui/catalogue/forms/add_book_fixture.h"
#include "catalogues/bnf_answers.h"

#include <cstdlib>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

const char* kIsbn = "9782253000027";

class AddBookFromBnf : public AddBookTest
{
protected:
    void SetUp() override
    {
        AddBookTest::SetUp();
        sru = std::make_unique<LoopbackServer>([](httplib::Server& server) {
            server.Get("/api/SRU", [](const httplib::Request& req, httplib::Response& res) {
                const bool known = req.get_param_value("query").find(kIsbn) != std::string::npos;
                res.set_content(
                    known ? bnf::answer(
                                bnf::record("ark:/12148/cb35000002b", bnf::kSeveralIsbnFields), 1)
                          : bnf::noRecord(),
                    "text/xml");
            });
        });
        // Every catalogue of the core on loopback: the others answer 404 under "/elsewhere".
        const std::string base = sru->base().toStdString();
        for (const char* name : {"VELLUMORA_OPENLIBRARY_URL", "VELLUMORA_OPENLIBRARY_COVERS_URL",
                                 "VELLUMORA_GOOGLE_BOOKS_URL", "VELLUMORA_INVENTAIRE_URL"})
            ::setenv(name, (base + "/elsewhere").c_str(), 1);
        ::setenv("VELLUMORA_BNF_URL", base.c_str(), 1);
        ::setenv("VELLUMORA_CATALOGUE_BUDGET_MS", "3000", 1);
        // The form asks the core of this test's mode.
        lookupApi = bridgeMode()
                        ? std::make_unique<ApiService>(
                              AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true)
                        : std::make_unique<ApiService>(AuthService(), server.baseUrl());
    }
    void TearDown() override
    {
        lookupApi.reset();
        sru.reset();
        AddBookTest::TearDown();
    }

    void switchBnf(bool on)
    {
        const ApiResponse saved = awaitTask(
            api->updateProfile(nlohmann::ordered_json{{"fallback_preferences", {{"bnf", on}}}}));
        ASSERT_TRUE(saved.isSuccess());
    }

    std::unique_ptr<LoopbackServer> sru;
};

} // namespace

TEST_P(AddBookFromBnf, IsbnKnownOnlyToTheNationalLibraryFillsTheForm)
{
    switchBnf(false);
    auto off = form();
    awaitTask(off->fetchBookDetails(QString::fromLatin1(kIsbn)));
    EXPECT_EQ(off->title(), "");
    EXPECT_EQ(sru->hits("/api/SRU"), 0);
    EXPECT_EQ(snacks.message(), tr("book_not_found"));

    switchBnf(true);
    auto f = form();
    type(*f, "978-2-253-00002-7", 0);
    QTRY_VERIFY_WITH_TIMEOUT(sru->hits("/api/SRU") == 1 && !f->fetchingDetails(), 8000);
    QTRY_COMPARE(f->title(), QString("Contes du lundi"));
    EXPECT_EQ(f->authorField()->authors(), QStringList({"Alphonse Daudet"}));
    EXPECT_EQ(f->publisher(), "Le Livre de poche");
    EXPECT_EQ(f->year(), "2019");
    EXPECT_EQ(snacks.message(), tr("book_details_found"));
}

TEST_P(AddBookFromBnf, NoCatalogueReachedSaysOfflineAndLeavesTheFormToFillByHand)
{
    auto f = form();
    {
        const UnreachableCatalogues offline;
        awaitTask(f->fetchBookDetails(QString::fromLatin1(kIsbn)));
    }
    EXPECT_EQ(f->title(), "");
    EXPECT_EQ(snacks.message(),
              tr("catalogues_offline") + ". " + tr("catalogues_offline_form_hint"));
}

INSTANTIATE_TEST_SUITE_P(Modes, AddBookFromBnf, kBothModes, modeName);
