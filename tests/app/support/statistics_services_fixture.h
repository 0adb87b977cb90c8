#pragma once

// What a statistics load reads, over the real core of this build on a database of the test's
// own: the real repositories, a book list that can fail or wait for the test, a loan list that
// can fail, and operation log answers the test gives. Texts stay keys (no translation tables).

#include "app/support/core_modes_fixture.h"
#include "app/support/loaded_settings.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "data/repositories_impl/loan_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "providers/statistics/statistics_loader.h"
#include "providers/theme_provider.h"
#include "services/app_exception.h"

#include <QCoro/QCoroTimer>

namespace vellumora::testing {

// The real books; a failure when told; or, when held, a canned list once the test opens the gate.
class StatisticsBooks : public BookRepositoryImpl
{
public:
    using BookRepositoryImpl::BookRepositoryImpl;
    QCoro::Task<QList<Book>> getBooks(std::optional<QString> tag) override
    {
        if (fail)
            throw AppException(QStringLiteral("books are away"));
        if (held) {
            held = false;
            QList<Book> canned = heldBooks;
            while (!gateOpen)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            co_return canned;
        }
        co_return co_await BookRepositoryImpl::getBooks(std::move(tag));
    }
    bool fail = false;
    bool held = false;
    bool gateOpen = false;
    QList<Book> heldBooks;
};

class StatisticsLoans : public LoanRepositoryImpl
{
public:
    using LoanRepositoryImpl::LoanRepositoryImpl;
    QCoro::Task<QList<Loan>> getLoans(std::optional<QString> status) override
    {
        if (fail)
            throw AppException(QStringLiteral("loans are away"));
        co_return co_await LoanRepositoryImpl::getLoans(std::move(status));
    }
    bool fail = false;
};

class StatisticsServicesTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        setUpLibrary();
        settings = loadedSettings(prefs());
        books = std::make_unique<StatisticsBooks>(*api);
        loans = std::make_unique<StatisticsLoans>(*api);
        contacts = std::make_unique<ContactRepositoryImpl>(*api);
        tags = std::make_unique<TagRepositoryImpl>(*api);
        collections = std::make_unique<CollectionRepositoryImpl>(FfiService::instance());
    }
    void TearDown() override
    {
        books.reset();
        loans.reset();
        CoreModesTest::TearDown();
    }

    // The services of a load; `client` in place of the test's own API client.
    StatisticsLoader::Services services(ApiService* client = nullptr)
    {
        return {*books,    *loans,     *contacts, *tags, *collections, client ? *client : *api,
                *settings, opLogStats, opLogTypes};
    }

    std::int64_t book(const nlohmann::ordered_json& fields)
    {
        const HttpResponse created = awaitTask(server.post("/api/books", fields));
        return created.data.contains("id") ? created.data["id"].get<std::int64_t>()
                                           : created.data["book"]["id"].get<std::int64_t>();
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<StatisticsBooks> books;
    std::unique_ptr<StatisticsLoans> loans;
    std::unique_ptr<ContactRepository> contacts;
    std::unique_ptr<TagRepository> tags;
    std::unique_ptr<CollectionRepository> collections;
    std::function<QCoro::Task<protocol::CoreOperationLogStats>()> opLogStats;
    std::function<QCoro::Task<std::vector<std::string>>()> opLogTypes;
};

} // namespace vellumora::testing
