// links: vellumora_ui vellumora_uiplugin Qt6::Quick PkgConfig::HTTPLIB
// The audiobook search and player: a chapter feed of 1,000 items read, a title matched against
// 100 posts of the French site, a search over 8 languages against a loopback stand-in of the
// three services (counting the requests open at once), and a resource given to the player up to
// the first frame of its card, on a player that loads at once ("scripted") and on the system's
// player loading a tone from loopback ("system"; skipped without a sound output).
#include "app/support/audiobook_services.h"
#include "app/support/fake_audio_player.h"
#include "app/support/tone_wav.h"
#include "app/ui/support/view_scene.h"
#include "fixtures/no_settings_link.h"
#include "fixtures/quick_bench_main.h"
#include "fixtures/scratch_settings.h"
#include "platform/audio/qt_audio_player.h"
#include "providers/theme_provider.h"
#include "services/audiobooks/audiobook_parsers.h"
#include "services/audiobooks/audiobook_service.h"
#include "services/preference_store.h"
#include "ui/audio/audio_player_controller.h"

#include <QAudioDevice>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

// Needed for the import of Vellumora.Ui in the two QML texts below, since the module is linked in
// statically.
Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;
using testing::AudiobookServices;
using Json = nlohmann::ordered_json;

namespace {

// Runs the event loop until the task ends and gives its value.
template <class T> T finish(QCoro::Task<T> task)
{
    std::optional<T> value;
    // The task and the result are passed as parameters, not captured: parameters live in the
    // coroutine's frame, while the lambda itself is gone at the end of this statement. The
    // reference to value stays good because the function does not return before it is set.
    [](QCoro::Task<T> t, std::optional<T>& v) -> QCoro::Task<void> {
        v = co_await std::move(t);
    }(std::move(task), value);
    // Each turn handles events for at most about 5 ms and then looks again. The task must end with
    // a value, or the loop does not stop.
    while (!value)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return std::move(*value);
}

void BM_ChapterFeedOf1000Items(benchmark::State& state)
{
    std::vector<AudiobookServices::FeedItem> items;
    for (int i = 0; i < 1000; ++i) {
        // Item 0 is titled "1 - Chapter 1" followed by an escaped ampersand. Inside CDATA XML
        // leaves such an entity as it stands, so it reaches the parser undecoded.
        items.push_back(
            {"<![CDATA[" + std::to_string(i + 1) + " - Chapter " + std::to_string(i + 1) +
                 " &amp; more]]>",
             "https://www.archive.org/download/book/chapter_" + std::to_string(i) + "_64kb.mp3",
             "0:21:55"});
    }
    const QByteArray feed = QByteArray::fromStdString(AudiobookServices::feedXml(items));
    for (auto _ : state) {
        const QList<AudioChapter> chapters = AudiobookParsers::parseChapterFeed(feed);
        benchmark::DoNotOptimize(chapters.size());
    }
    // 204,800 bytes show as 200; the division by 1024.0 keeps the fraction.
    state.counters["feedKiB"] = feed.size() / 1024.0;
}

void BM_TitleMatchOver100Posts(benchmark::State& state)
{
    Json posts = Json::array();
    for (int i = 0; i < 99; ++i) {
        // The titles carry HTML entities for the dash and the accent, while the title searched for
        // is plain text, so the posts hold entities as well as words to compare.
        posts.push_back(AudiobookServices::litteraturePost(
            i,
            "Auteur " + std::to_string(i) + " &#8211; Un autre livre num&eacute;ro " +
                std::to_string(i),
            Json{{"stream", "https://h/" + std::to_string(i) + ".mp3"}}));
    }
    // The wanted book is put last, behind 99 others, so a match that goes from the front has to
    // pass the whole list.
    posts.push_back(AudiobookServices::litteraturePost(
        99, "Jules Verne &#8211; Le Tour du monde en quatre-vingts jours",
        Json{{"stream", "https://h/tour.mp3"}}));
    for (auto _ : state) {
        const Json* found = AudiobookParsers::findBestLitteratureMatch(
            posts, QStringLiteral("Le Tour du monde en quatre-vingts jours"));
        benchmark::DoNotOptimize(found);
    }
}

void BM_SearchOver8LanguagesOnTheStandIn(benchmark::State& state)
{
    AudiobookServices services;
    services.librivox = [](const httplib::Request&, httplib::Response& res) {
        res.set_content(AudiobookServices::librivoxAnswer(Json::array(
                            {AudiobookServices::librivoxBook("7", "Candide", "French", "")})),
                        "application/json");
    };
    const QStringList languages{"en", "fr", "de", "es", "it", "pt", "nl", "ru"};
    size_t found = 0;
    for (auto _ : state) {
        AudiobookService service; // no memory between runs
        // found is overwritten by each search, so the counter shows the last one's resources and
        // not a sum.
        found =
            finish(service.searchAllLanguages(1, "Candide", QStringLiteral("Voltaire"), languages))
                .resources.size();
    }
    state.counters["found"] = double(found);
    state.counters["mostOpenAtOnce"] = services.mostOpenAtOnce();
    state.counters["requestsPerSearch"] =
        double(services.requests().size()) / double(state.iterations());
}

const char* const kWindow = R"(
import QtQuick
import QtQuick.Controls
import Vellumora.Ui
ApplicationWindow {
    width: 800; height: 900; visible: true
    color: Theme.pageBackground
    font: Theme.font
})";

// The controller is not set here; it is given as an initial property when the item is created.
const char* const kPlayer = R"(
import QtQuick
import Vellumora.Ui
AudioPlayer { x: 20; y: 20; width: 760 }
)";

// A resource given to a new player up to the first frame of its loaded card.
void loadToFirstFrame(benchmark::State& state, bool system)
{
    bench::ScratchSettings scratch;
    testing::ViewScene view(scratch.settings());
    QQmlComponent windowComponent(view.engine());
    windowComponent.setData(kWindow, QUrl::fromLocalFile(scratch.filePath("Window.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(windowComponent.create()));
    QQmlComponent playerComponent(view.engine());
    playerComponent.setData(kPlayer, QUrl::fromLocalFile(scratch.filePath("Player.qml")));
    if (!window || playerComponent.isError()) {
        state.SkipWithError(playerComponent.errorString().toStdString().c_str());
        return;
    }
    // The empty window has drawn once before any timing, so its own first frame is not counted as
    // the player's.
    waitForNextFrame(window.get());

    // The handler below holds the tone by reference, so it is declared before the services and
    // outlives them.
    const std::string tone = testing::toneWav(3.0).toStdString();
    AudiobookServices services;
    // The path is not looked at: any file asked for gets the same tone, so the chapter addresses
    // need not match real files.
    services.files = [&tone](const httplib::Request&, httplib::Response& res) {
        res.set_content(tone, "audio/wav");
    };
    auto resource = std::make_shared<AudioResource>();
    resource->sourceId = QStringLiteral("52");
    resource->title = QStringLiteral("Candide");
    resource->streamUrl = services.base() + QStringLiteral("/files/chapter_01.mp3");
    QList<AudioChapter> chapters;
    for (int i = 0; i < 30; ++i) {
        // Ids and addresses count from 0 and titles from 1: the first entry is ch_0, titled
        // "Chapter 1".
        chapters.append({QStringLiteral("ch_%1").arg(i), QStringLiteral("Chapter %1").arg(i + 1),
                         services.base() + QStringLiteral("/files/chapter_%1.mp3").arg(i), 1200,
                         i});
    }
    resource->chapters = chapters;
    // The scripted player needs no sound device, so this check applies to the system's player
    // alone.
    if (system && QMediaDevices::defaultAudioOutput().isNull()) {
        state.SkipWithError("no sound output (run under the audio fixture's PULSE_SERVER)");
        return;
    }
    auto script = std::make_shared<testing::FakeAudioPlayer::Script>();
    script->durationOnLoad = 3000;
    for (auto _ : state) {
        QElapsedTimer timer;
        // The clock starts before the player is constructed, so the cost of making it is part of
        // the figure.
        timer.start();
        // The two players' pointers do not convert to each other, so the first is cast to the base
        // type and the second converts to match it.
        std::unique_ptr<AudioPlayer> player =
            system ? std::unique_ptr<AudioPlayer>(std::make_unique<QtAudioPlayer>())
                   : std::make_unique<testing::FakeAudioPlayer>(script);
        // The last callback returns the key it is given, so the card shows keys in place of
        // translated texts. The controller is declared before the item and so outlives it.
        AudioPlayerController controller(
            resource, std::move(player), [] {}, [](const QString& key) { return key; });
        std::unique_ptr<QQuickItem> item(
            qobject_cast<QQuickItem*>(playerComponent.createWithInitialProperties(
                {{"controller", QVariant::fromValue(&controller)}})));
        // An item created from a component has no place in a scene; without a visual parent it
        // would not be drawn.
        item->setParentItem(window->contentItem());
        // Settled covers a failed load as well as a good one, so a failure leaves this loop and is
        // caught by the check on initialized() below.
        while (!controller.settled())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        waitForNextFrame(window.get());
        // The time is given in seconds, so 25,000,000 ns become 0.025. It is taken before the card
        // is removed, which keeps the clean-up out of the figure.
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!controller.initialized()) {
            state.SkipWithError("the player did not load");
            return;
        }
        // The card goes while its controller is still alive, and the wait for another frame lets
        // the next iteration start from an empty window.
        item.reset();
        waitForNextFrame(window.get());
    }
}
void BM_LoadToThePlayersFirstFrame_Scripted(benchmark::State& state)
{
    loadToFirstFrame(state, false);
}
void BM_LoadToThePlayersFirstFrame_System(benchmark::State& state)
{
    loadToFirstFrame(state, true);
}

} // namespace

BENCHMARK(BM_ChapterFeedOf1000Items)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleMatchOver100Posts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchOver8LanguagesOnTheStandIn)->Unit(benchmark::kMillisecond)->Iterations(20);
// The manual time makes the library use what SetIterationTime() was given, so the removal of the
// card inside the loop is not measured. The fixed count limits how many players are made.
BENCHMARK(BM_LoadToThePlayersFirstFrame_Scripted)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);
BENCHMARK(BM_LoadToThePlayersFirstFrame_System)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

int main(int argc, char** argv)
{
    return runQuickBenchmarks(argc, argv);
}
