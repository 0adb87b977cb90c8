#pragma once

// Audiobooks for the pictures of a book's page ("--audio=<state>"): a stand-in of the three
// services holding the first sample book in English and French, scripted players and the
// connection, so that the block shows the state named: "searching" (the services take their
// time), "player", "card" (a mobile connection), "error" (the player fails to load) or
// "browser" (only the archive's item page: nothing to stream). Test tooling only.

#include "app/support/audiobook_services.h"
#include "app/support/fake_audio_player.h"
#include "app/support/fake_connectivity.h"

#include "platform/connectivity/connectivity.h"
#include "providers/theme_provider.h"
#include "ui/frame/state/app_state.h"

#include <memory>
#include <string>

namespace vellumora::screens {

class SampleAudiobooks
{
public:
    // Before the application state exists: the services and the connection.
    explicit SampleAudiobooks(QString state) : state_(std::move(state))
    {
        using Json = nlohmann::ordered_json;
        const std::string base = services_.base().toStdString();
        services_.librivox = [base](const httplib::Request&, httplib::Response& res) {
            res.set_content(testing::AudiobookServices::librivoxAnswer(
                                Json::array({testing::AudiobookServices::librivoxBook(
                                                 "4410", "The Left Hand of Darkness", "English",
                                                 base + "/lv/rss/4410", 41400),
                                             testing::AudiobookServices::librivoxBook(
                                                 "4411", "The Left Hand of Darkness", "French",
                                                 base + "/lv/rss/4411", 43800)})),
                            "application/json");
        };
        services_.feed = [](const httplib::Request&, httplib::Response& res) {
            const char* titles[] = {"A Parade in Erhenrang", "The Domestic Mode of Prophecy",
                                    "The Mad King",          "The Fourteenth Day of the Spring",
                                    "One Way into Orgoreyn", "Conversations in Mishnory"};
            std::vector<testing::AudiobookServices::FeedItem> items;
            int n = 1;
            for (const char* title : titles) {
                items.push_back({"<![CDATA[" + std::to_string(n) + " - " + title + "]]>",
                                 "http://127.0.0.1:9/chapter" + std::to_string(n) + ".mp3",
                                 "0:" + std::to_string(30 + 3 * n) + ":1" + std::to_string(n)});
                ++n;
            }
            res.set_content(testing::AudiobookServices::feedXml(items), "application/rss+xml");
        };
        if (state_ == QLatin1String("searching"))
            services_.delayMs = 60'000;
        if (state_ == QLatin1String("browser")) {
            // Only the archive holds it: an item page, nothing to stream.
            services_.librivox = [](const httplib::Request&, httplib::Response& res) {
                res.status = 404;
            };
            services_.archive = [](const httplib::Request& req, httplib::Response& res) {
                res.set_content(testing::AudiobookServices::archiveAnswer(
                                    req, Json::array({Json{{"identifier", "lefthanddarkness_1"},
                                                           {"title", "The Left Hand of Darkness"},
                                                           {"creator", "Ursula K. Le Guin"},
                                                           {"language", "English"}}}))
                                    .dump(),
                                "application/json");
            };
        }
        Connectivity::replaceInstanceForTests(
            std::make_unique<testing::FakeConnectivity>(QList<ConnectionKind>{
                state_ == QLatin1String("card") ? ConnectionKind::mobile : ConnectionKind::wifi}));
        script_->durationOnLoad = 33 * 60'000 + 11'000;
        if (state_ == QLatin1String("error")) {
            script_->answer = [](const QUrl&) {
                return AudioPlayer::LoadOutcome{AudioPlayer::LoadOutcome::Failure::failed,
                                                QStringLiteral("Could not open file")};
            };
        }
    }
    ~SampleAudiobooks()
    {
        Connectivity::replaceInstanceForTests(nullptr);
        services_.delayMs = 0;
    }

    // The module on, the reader reading English and French, and the players.
    QCoro::Task<void> apply(AppState& state)
    {
        co_await state.settings().setAudioEnabled(true);
        const QStringList languages{QStringLiteral("en"), QStringLiteral("fr")};
        co_await state.settings().setUserLanguages(languages);
        state.replaceAudioPlayers(testing::FakeAudioPlayer::factory(script_));
    }

    // Once the player shows: some of the first chapter heard.
    void advance()
    {
        if (script_->last)
            script_->last->setPosition(12 * 60'000 + 40'000);
    }

private:
    QString state_;
    testing::AudiobookServices services_;
    std::shared_ptr<testing::FakeAudioPlayer::Script> script_ =
        std::make_shared<testing::FakeAudioPlayer::Script>();
};

} // namespace vellumora::screens
