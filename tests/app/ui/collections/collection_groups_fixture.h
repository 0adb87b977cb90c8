#pragma once

// A book list over the real core with the collections module on: its repositories, the
// notifier, the sort preference and a library of books some of which are in collections.

#include "app/support/wait_until.h"
#include "app/ui/collections/collection_detail_fixture.h"

#include "data/repositories_impl/tag_repository_impl.h"
#include "providers/book_refresh_notifier.h"
#include "providers/sort_preference_provider.h"
#include "ui/catalogue/list/book_list_controller.h"

namespace vellumora::testing {

class CollectionGroupsTest : public CollectionDetailTest
{
protected:
    void SetUp() override
    {
        CollectionDetailTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        tags = std::make_unique<TagRepositoryImpl>(*api);
        sort = std::make_unique<SortPreferenceProvider>(prefs());
    }
    void TearDown() override
    {
        sort.reset();
        tags.reset();
        CollectionDetailTest::TearDown();
    }

    void collectionsOn(bool on = true) { awaitTask(settings->setCollectionsEnabled(on)); }

    // A list of the whole catalogue, its first load in.
    std::unique_ptr<BookListController> bookList()
    {
        auto list =
            std::make_unique<BookListController>(BookListController::Services{*books,
                                                                              *tags,
                                                                              *api,
                                                                              notifier,
                                                                              *sort,
                                                                              *settings,
                                                                              snacks,
                                                                              nullptr,
                                                                              {},
                                                                              collections.get()},
                                                 std::nullopt, false, QString());
        list->start(std::nullopt, std::nullopt);
        waitUntil([&] { return list->loadsDone() > 0; });
        return list;
    }
    // The list's groups as its tiles name them: "name (n)", "book: title".
    static QStringList tiles(BookListController& list)
    {
        QStringList out;
        CollectionGroupsModel* groups = list.groups();
        for (int row = 0; row < groups->count(); ++row) {
            const QModelIndex i = groups->index(row);
            out << (i.data(CollectionGroupsModel::KindRole).toString() == "book"
                        ? "book: " + i.data(CollectionGroupsModel::TitleRole).toString()
                        : i.data(CollectionGroupsModel::NameRole).toString() +
                              QStringLiteral(" (%1)").arg(
                                  i.data(CollectionGroupsModel::TotalRole).toInt()));
        }
        return out;
    }

    // "Saga": six books by Ada, four with a stored cover; "Duo": Alpha (also in Saga) and
    // Beta; Zed in no collection.
    void sagaLibrary()
    {
        for (int i = 1; i <= 6; ++i) {
            nlohmann::ordered_json more = {{"author", "Ada " + std::string(1, char('A' + i))}};
            if (i <= 4)
                more["cover_url"] = "https://covers.example/saga" + std::to_string(i) + ".jpg";
            saga << bookWith("Saga " + std::to_string(i), true, more);
        }
        alpha = bookWith("Alpha", true, {{"author", "Zoe Alpha"}});
        beta = bookWith("Beta", true, {{"author", "Zoe Beta"}});
        bookWith("Zed", true, {{"author", "Zoe Zed"}});
        QList<std::int64_t> sagaMembers = saga;
        sagaMembers << alpha;
        collectionOf("Saga", sagaMembers);
        collectionOf("Duo", {alpha, beta});
    }

    std::unique_ptr<TagRepositoryImpl> tags;
    std::unique_ptr<SortPreferenceProvider> sort;
    BookRefreshNotifier notifier;
    QList<std::int64_t> saga;
    std::int64_t alpha = 0;
    std::int64_t beta = 0;
};

} // namespace vellumora::testing
