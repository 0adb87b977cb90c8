#pragma once

// The collections tab over the real core: the repositories the application gives it, the book
// refresh notifier, its navigation recorded, and the deletion dialog answered by the test.

#include "app/support/wait_until.h"
#include "app/ui/collections/collection_detail_fixture.h"

#include "providers/book_refresh_notifier.h"
#include "ui/collections/list/collection_list_controller.h"

namespace vellumora::testing {

class CollectionTabTest : public CollectionDetailTest
{
protected:
    void SetUp() override
    {
        CollectionDetailTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
    }
    std::unique_ptr<CollectionListController> tabController()
    {
        auto tab = std::make_unique<CollectionListController>(CollectionListController::Services{
            *collections,
            *settings,
            snacks,
            notifier,
            [this] {
                ++catalogueChanges;
                notifier.refresh();
            },
            [this](QString location, QVariant extra) -> QCoro::Task<QVariant> {
                pushed << location;
                pushedExtras << extra;
                const QVariant answer = pushAnswer;
                co_return answer;
            },
            [this]() -> QCoro::Task<bool> {
                ++curatedOpened;
                const bool imported = curatedImported;
                co_return imported;
            },
        });
        answerQuestionsOf(tab->prompts());
        QObject::connect(tab.get(), &CollectionListController::collectionsChanged,
                         [this] { ++collectionChanges; });
        return tab;
    }
    // The tab started and its first load in.
    std::unique_ptr<CollectionListController> loadedTab()
    {
        auto tab = tabController();
        tab->start();
        waitUntil([&] { return tab->loadsDone() > 0; });
        EXPECT_EQ(tab->state() == "loading", false);
        return tab;
    }
    QStringList collectionNames()
    {
        QStringList names;
        for (const Collection& c : awaitTask(collections->getCollections()))
            names << c.name();
        return names;
    }

    BookRefreshNotifier notifier;
    int collectionChanges = 0;
    // The curated lists' page: how often it opened, and what it closes with.
    int curatedOpened = 0;
    bool curatedImported = false;
};

} // namespace vellumora::testing
