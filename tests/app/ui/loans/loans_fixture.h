/*
 * Gives the loans page tests a common base that joins stored data, controllers and drawn pages.
 * SetUp builds the repositories on the API client of the core fixture, and tests hand them to
 * controllers along with the callbacks made here. Those callbacks, the snack-bar host and the
 * prompt answers write what happened into shared lists, which the tests then read. For drawn
 * pages, showPage must come first, because shown, click and type search the window it creates.
 */
#pragma once

// The loans pages over the real core of this build (bridge mode, or HTTP mode against the core's
// own server) with the real repositories, a recording router and a snack-bar host whose messages
// are kept. Texts stay keys (no translation tables). `showPage` draws a page offscreen.

#include "app/data/core_modes_fixture.h"
#include "app/support/wait_until.h"
#include "app/ui/support/prompt_answers.h"
#include "app/ui/support/snack_messages.h"
#include "app/ui/support/view_scene.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/contact_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "data/repositories_impl/loan_repository_impl.h"
#include "providers/theme_provider.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>

namespace vellumora::testing {

class LoansTest : public CoreModesTest
{
protected:
    // The base fixture and library come first because everything below uses prefs and api. The
    // preference is written before loadSettings, so the load already finds it.
    void SetUp() override
    {
        CoreModesTest::SetUp();
        setUpLibrary();
        prefs().set(QStringLiteral("commerceEnabled"), true);
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        books = std::make_unique<BookRepositoryImpl>(*api);
        copies = std::make_unique<CopyRepositoryImpl>(*api);
        contacts = std::make_unique<ContactRepositoryImpl>(*api);
        loans = std::make_unique<LoanRepositoryImpl>(*api);
        recordSnackMessages(snackBars, messages);
    }
    // The drawn objects go first, starting with the window. Left to the destructor, they would
    // still exist while the base fixture tears down.
    void TearDown() override
    {
        window.reset();
        scene.reset();
        routePage.reset();
        CoreModesTest::TearDown();
    }

    static QString key(const QString& k) { return k; }

    // Records the page opened and answers with `pushResult`.
    QCoro::Task<QVariant> recordPush(QString where, QVariant args)
    {
        pushed.append(where);
        pushedArgs.append(args);
        // Read at the time of the call, so a test sets pushResult before the action that opens a
        // page.
        QVariant result = pushResult;
        co_return result;
    }
    std::function<QCoro::Task<QVariant>(QString, QVariantMap)> pushPage()
    {
        // The map is wrapped in a QVariant so both kinds of push share one record: pushedArgs[i]
        // belongs to pushed[i].
        return [this](QString screen, QVariantMap args) {
            return recordPush(std::move(screen), QVariant(args));
        };
    }
    std::function<QCoro::Task<QVariant>(QString, QVariant)> push()
    {
        return [this](QString location, QVariant extra) {
            return recordPush(std::move(location), std::move(extra));
        };
    }
    std::function<void(QVariant)> close()
    {
        // A close without a result still appends an invalid QVariant, so the size of closedWith
        // counts the closings.
        return [this](QVariant result) { closedWith.append(result); };
    }

    Contact storedContact(const nlohmann::ordered_json& fields)
    {
        const HttpResponse created = awaitTask(server.post("/api/contacts", fields));
        return Contact::fromJson(created.data["contact"]);
    }
    // The library's books as the server lists them.
    nlohmann::ordered_json allBooks() { return awaitTask(server.get("/api/books")).data["books"]; }
    nlohmann::ordered_json copiesOf(std::int64_t bookId)
    {
        const HttpResponse reply =
            awaitTask(server.get(QStringLiteral("/api/books/%1/copies").arg(bookId)));
        // The list may come bare or under "copies"; callers get the array in both cases.
        return reply.data.is_array() ? reply.data : reply.data["copies"];
    }

    // Answers every question of `prompts` with what `answer` gives (none: dismissed).
    void answerPrompts(ViewPrompts* prompts)
    {
        // Connections accumulate, so several prompts objects can be answered in one test, sharing
        // answer, asked and lastArgs.
        answering.push_back(answerPromptsOf(prompts, answer, asked, lastArgs));
    }

    // Draws `screenType` over a page that owns `controller`.
    void showPage(const char* screenType, QObject* controller)
    {
        scene = std::make_unique<ViewScene>(*settings);
        RoutePage::Contents contents;
        contents.screen = QString::fromLatin1(screenType);
        routePage = std::make_unique<RoutePage>(contents);
        routePage->setController(controller);
        QString error;
        window = scene->showPage(screenType, routePage.get(),
                                 QUrl::fromLocalFile(path("Scene.qml")), error);
        // A failed assertion leaves only this method, and the test goes on. With no window, shown
        // returns null and click or type then fails too.
        ASSERT_TRUE(window) << error.toStdString();
        settle();
    }
    static void settle(int ms = 100) { vellumora::testing::pauseFor(ms); }
    static bool waitUntil(const std::function<bool()>& done)
    {
        return vellumora::testing::waitUntil(done);
    }
    QQuickItem* shown(const char* name) const
    {
        return window ? ViewScene::findShown(window->contentItem(), name) : nullptr;
    }
    void click(const char* name)
    {
        QQuickItem* button = shown(name);
        ASSERT_NE(button, nullptr) << name;
        // Emits the signal by name without a mouse event, so the item's position and whatever
        // covers it play no part.
        QMetaObject::invokeMethod(button, "clicked");
        settle();
    }
    // Types into the input of a form field (its "…BoxInput" item).
    void type(const char* field, const QString& text)
    {
        // For example, type("title", text) fills the item named "titleBoxInput".
        const QByteArray name = QByteArray(field) + "BoxInput";
        QQuickItem* input = shown(name.constData());
        ASSERT_NE(input, nullptr) << name.constData();
        input->setProperty("text", text);
        settle(30);
    }

    std::unique_ptr<ThemeProvider> settings;
    std::unique_ptr<BookRepositoryImpl> books;
    std::unique_ptr<CopyRepositoryImpl> copies;
    std::unique_ptr<ContactRepositoryImpl> contacts;
    std::unique_ptr<LoanRepositoryImpl> loans;
    SnackBarHost snackBars;
    QStringList messages, pushed, asked;
    QVariantList pushedArgs, closedWith;
    QVariant pushResult;
    QVariantMap lastArgs;
    PromptAnswer answer;
    std::vector<ScopedConnection> answering;

    // Declared after settings, which the scene is built on, so settings is destroyed later.
    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> routePage;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace vellumora::testing
