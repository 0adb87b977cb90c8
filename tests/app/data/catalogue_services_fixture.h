#pragma once

// The catalogue's services over the real core in both client modes, as the catalogue screens'
// tests use them: the loaded settings and the books', copies' and collections' repositories.

#include "app/data/core_modes_fixture.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/collection_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "providers/theme_provider.h"
#include "services/bridge/ffi_service.h"

#include <memory>

namespace vellumora::testing {

class CatalogueServicesTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        setUpLibrary();
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        books = std::make_unique<BookRepositoryImpl>(*api);
        copies = std::make_unique<CopyRepositoryImpl>(*api);
        collections = std::make_unique<CollectionRepositoryImpl>(FfiService::instance(), api.get());
    }
    void TearDown() override
    {
        books.reset();
        copies.reset();
        collections.reset();
        settings.reset();
        CoreModesTest::TearDown();
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<BookRepositoryImpl> books;
    std::unique_ptr<CopyRepositoryImpl> copies;
    std::unique_ptr<CollectionRepositoryImpl> collections;
};

} // namespace vellumora::testing
