#pragma once

// The page of another library's catalogue over real installations (A through the bridge, B a core
// process on 127.0.0.2, a hub process), with the test's timers and clock. Texts stay keys;
// snack-bar messages are kept as "kind: message".

#include "app/providers/peer_catalogue_fixture.h"
#include "app/ui/support/snack_messages.h"

#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/hub/city_repository.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/peer_library/peer_library_controller.h"

#include <QSignalSpy>

namespace vellumora::testing {

class PeerLibraryTest : public PeerCatalogueTest
{
protected:
    void SetUp() override
    {
        PeerCatalogueTest::SetUp();
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        recordSnackMessages(snackBars, snacks);
    }
    void TearDown() override
    {
        page.reset();
        settings.reset();
        PeerCatalogueTest::TearDown();
    }

    // The page over a new session; not opened.
    PeerLibraryController&
    makePage(PeerCatalogueSession::Args args,
             const std::function<void(PeerLibraryController::Deps&)>& adjust = {},
             const std::function<void(PeerCatalogueSession::Deps&)>& adjustSession = {},
             ApiService* client = nullptr)
    {
        makeSession(std::move(args), adjustSession, client);
        PeerLibraryController::Deps deps{
            .api = client ? *client : *api,
            .settings = *settings,
            .snackBars = snackBars,
            .cities = CityRepository::shared(),
            .directory = nullptr,
            .translate = [](const QString& key) { return key; },
            .clock = [this] { return clockStart.addMSecs(timers.now()); },
        };
        if (adjust)
            adjust(deps);
        page = std::make_unique<PeerLibraryController>(std::move(deps), session.release(),
                                                       PeerLibraryController::Args{});
        return *page;
    }
    PeerCatalogueSession& pageSession() { return page->session(); }
    // Opens the page and waits for the first load and the request sets.
    void openAndLoad()
    {
        QSignalSpy loaded(&page->session(), &PeerCatalogueSession::firstLoadFinished);
        QSignalSpy side(page.get(), &PeerLibraryController::sideLoaded);
        page->open();
        ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty() && !side.isEmpty(); }, 20000))
            << "no first load";
    }
    // The shown row with that title, or -1.
    int rowOf(const QString& title)
    {
        auto* model = page->books();
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->index(i).data(PeerBookListModel::TitleRole).toString() == title)
                return i;
        return -1;
    }
    QString borrowLabelOf(const QString& title)
    {
        const int row = rowOf(title);
        return row < 0
                   ? QStringLiteral("(not shown)")
                   : page->books()->index(row).data(PeerBookListModel::BorrowLabelRole).toString();
    }
    QStringList shownTitles()
    {
        QStringList titles;
        auto* model = page->books();
        for (int i = 0; i < model->rowCount(); ++i)
            titles << model->index(i).data(PeerBookListModel::TitleRole).toString();
        return titles;
    }

    std::unique_ptr<ThemeProvider> settings;
    SnackBarHost snackBars;
    QStringList snacks;
    std::unique_ptr<PeerLibraryController> page;
};

} // namespace vellumora::testing
