// A library's details between two real libraries (A through the bridge, B a core process on
// 127.0.0.2, a hub process): the node id as shown and copied, the buttons each kind of relation
// gets, the caption stored in A's core (and kept when the core refuses it), a sync told apart
// from a refused one, a deletion only after the confirmation (and the card leaving the list),
// and the page drawn offscreen with outside texts as plain text.

#include "network_screen_fixture.h"

#include "app/support/avatar_image_service.h"
#include "app/support/own_address.h"
#include "app/ui/support/view_scene.h"
#include "support/scoped_connection.h"

#include "ui/catalogue/view_prompts.h"
#include "ui/network/peer_details/peer_detail_controller.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Builds detail controllers directly over A's API, with callbacks that record what a page pushes,
// closes with or copies instead of acting on it. A test saves B, turns what A's core lists into a
// relation, hands it to makeDetails() and then arms answerNext() before running a flow that asks
// something. Results are read from the controller, from the recorded lists and from A's core. Most
// tests need no window; the last one shows the real page.
class PeerDetails : public NetworkScreenTest
{
protected:
    void TearDown() override
    {
        // The window goes first, then the page behind it, then the scene that showed them, and all
        // of it before the base fixture takes down what they were built on.
        window.reset();
        routePage.reset();
        scene.reset();
        details.reset();
        // The avatar address is a static setting that outlives the fixture, so it is put back for
        // the tests that follow.
        AvatarConfig::setImageServiceBaseUrl(AvatarConfig::kDefaultImageServiceBaseUrl);
        NetworkScreenTest::TearDown();
    }

    // B as A's core lists it, as the network list merges it.
    LibraryRelation relationOfB(std::optional<HubFollow> follow = {})
    {
        // Read from A's core on each call, so the relation carries what is stored at that moment,
        // such as a caption set just before.
        for (const auto& peer : peersOfA())
            if (peer.value("library_uuid", std::string()) == uuidB.toStdString())
                return LibraryRelation({.nodeId = uuidB,
                                        .member = NetworkMember::fromPeer(peer),
                                        .follow = std::move(follow)});
        // The failure is recorded and a bare relation returned, so the calling test goes on
        // instead of crashing.
        ADD_FAILURE() << "B is not saved in A";
        return LibraryRelation({.nodeId = uuidB});
    }
    static HubFollow followWith(const char* status)
    {
        return HubFollow(HubFollow::Fields{.status = QString::fromLatin1(status)});
    }

    PeerDetailController&
    makeDetails(LibraryRelation relation,
                const std::function<void(PeerDetailController::Deps&)>& adjust = {})
    {
        // Translation returns the key itself, so the tests compare keys and do not depend on any
        // language's texts.
        PeerDetailController::Deps deps{
            .api = *api,
            .snackBars = snackBars,
            .directory = directory.get(),
            .translate = [](const QString& key) { return key; },
            .push = [this](QString location,
                           QVariant extra) { return recordPush(location, extra); },
            .close = [this](QVariant result) { closedWith.append(result); },
            .copy = [this](const QString& text) { copied.append(text); },
        };
        // Runs before the dependencies are moved into the controller; a change made later would
        // not reach it.
        if (adjust)
            adjust(deps);
        // The previous controller is destroyed here, so references from an earlier makeDetails()
        // and pointers to its prompts end with this call.
        details = std::make_unique<PeerDetailController>(std::move(deps), std::move(relation));
        return *details;
    }
    // The next question of that kind is answered with `value` (an invalid value dismisses it).
    void answerNext(const QString& kind, QVariant value)
    {
        // The slot has to cut its own connection, which is known only once connect() has returned.
        // The shared pointer lets it read the value filled in afterwards.
        auto connection = std::make_shared<QMetaObject::Connection>();
        ViewPrompts* prompts = details->prompts();
        *connection =
            QObject::connect(prompts, &ViewPrompts::requested, prompts,
                             [prompts, kind, value, connection](int serial, const QString& asked,
                                                                const QVariantMap& args) {
                                 // Cut before answering, so a further question raised by the
                                 // answer is not caught by this slot.
                                 QObject::disconnect(*connection);
                                 lastArgs() = args;
                                 // A question of another kind uses up the armed answer too and is
                                 // dismissed, so the flow is not left waiting. QVariant() is
                                 // invalid and dismisses, while a variant holding an empty QString
                                 // is valid and is given as the answer.
                                 if (asked != kind || !value.isValid())
                                     prompts->dismiss(serial);
                                 else
                                     prompts->answer(serial, value);
                             });
    }
    static QVariantMap& lastArgs()
    {
        // Shared by all tests of the process and overwritten by each question caught through
        // answerNext(), so read it right after the flow that asked.
        static QVariantMap args;
        return args;
    }
    QStringList actionIds() const
    {
        // Kept in the page's order, so comparing the list checks the order of the buttons as well.
        QStringList ids;
        for (const QVariant& action : details->actions())
            ids << action.toMap().value("id").toString();
        return ids;
    }
    std::optional<std::string> storedCaptionOfB()
    {
        // Three results are told apart: the stored text, nullopt for a saved peer whose caption is
        // not a string, and "(not saved)" when A no longer lists B.
        for (const auto& peer : peersOfA())
            if (peer.value("library_uuid", std::string()) == uuidB.toStdString())
                return peer["display_name"].is_string()
                           ? std::optional(peer["display_name"].get<std::string>())
                           : std::nullopt;
        return std::string("(not saved)");
    }
    void editCaption(QVariant answer)
    {
        // The spy and the answer are both in place before the flow starts. The signal is expected
        // exactly once however the edit ends: stored, cancelled or refused.
        QSignalSpy settled(details.get(), &PeerDetailController::captionSettled);
        answerNext("caption", std::move(answer));
        awaitTask(details->editCaptionFlow());
        ASSERT_EQ(settled.count(), 1);
    }

    AvatarImageService avatars;
    std::unique_ptr<PeerDetailController> details;
    QVariantList closedWith;
    QStringList copied;
    // Declared so that the implicit destruction order, window, page, scene, matches the one in
    // TearDown().
    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> routePage;
    std::unique_ptr<QQuickWindow> window;
};

INSTANTIATE_TEST_SUITE_P(Modes, PeerDetails, kBothModes, modeName);

class PeerDetailsWithoutLan : public OwnAddress
{
public:
    // Stands for a machine without a local address; the sync test installs it in place of the
    // usual one.
    QCoro::Task<std::optional<QString>> wifiIpv4() override { co_return std::nullopt; }
};

} // namespace

TEST_P(PeerDetails, TheNodeIdIsShortenedFrom17CharactersAndCopiedWhole)
{
    struct Case
    {
        QString nodeId;
        QString shown;
    };
    // Up to 16 characters are shown whole. At 17 the first and last eight remain around three
    // dots: "0123456789abcdefg" loses only its "8" and becomes "01234567...9abcdefg".
    for (const Case& c : {Case{"0123456789abcdef", "0123456789abcdef"},
                          Case{"0123456789abcdefg", "01234567...9abcdefg"},
                          Case{"a1b2c3d4-0000-4000-8000-e5f6a7b8c9d0", "a1b2c3d4...a7b8c9d0"},
                          Case{"peer_7", "peer_7"}}) {
        SCOPED_TRACE(c.nodeId.toStdString());
        copied.clear();
        PeerDetailController& page = makeDetails(LibraryRelation({.nodeId = c.nodeId}));
        EXPECT_EQ(page.nodeIdShown(), c.shown);
        // The label and the copy carry the full id even where the shown text is shortened.
        EXPECT_EQ(page.nodeIdLabel(), "peer_node_id: " + c.nodeId);
        page.copyNodeId();
        EXPECT_EQ(copied, QStringList{c.nodeId});
        EXPECT_EQ(messages.last(), "info: copied");
    }
}

TEST_P(PeerDetails, EachKindOfRelationGetsTheButtonsThatFitIt)
{
    saveBOnLan();
    struct Case
    {
        const char* name;
        // A function rather than a value, so relationOfB() runs inside the loop, where the trace
        // names the case if B is missing.
        std::function<LibraryRelation()> relation;
        QStringList actions;
        QStringList chips;
    };
    const QString node = QStringLiteral("node-of-a-followed-library");
    // A pending follow offers no button at all. An active one brings browse and unfollow, a saved
    // library brings browse, sync and delete, and a library that is both gets the union with
    // browse only once.
    const std::vector<Case> cases{
        {"a pending follow only",
         [&] { return LibraryRelation({.nodeId = node, .follow = followWith("pending")}); },
         {},
         {"lib_follow_pending"}},
        {"an active follow only",
         [&] { return LibraryRelation({.nodeId = node, .follow = followWith("active")}); },
         {"browse", "unfollow"},
         {"lib_follow_active"}},
        {"a saved library on the local network", [&] { return relationOfB(); },
         QStringList{"browse", "sync", "delete"}, QStringList{"lib_connection_peer"}},
        {"saved and followed", [&] { return relationOfB(followWith("active")); },
         QStringList{"browse", "sync", "unfollow", "delete"},
         QStringList{"lib_connection_peer", "lib_follow_active"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeDetails(c.relation());
        EXPECT_EQ(actionIds(), c.actions);
        QStringList chips;
        for (const QVariant& chip : details->chips())
            chips << chip.toMap().value("labelKey").toString();
        EXPECT_EQ(chips, c.chips);
    }

    // Browsing an active follow opens the hub's catalogue of it; a saved library its own.
    makeDetails(LibraryRelation({.nodeId = "a b", .follow = followWith("active")}));
    awaitTask(details->browse());
    makeDetails(relationOfB());
    awaitTask(details->browse());
    ASSERT_EQ(pushed.size(), 2);
    // The space in the id shows that it is encoded as a path segment: "a b" becomes "a%20b".
    EXPECT_EQ(pushed[0], "/directory/a%20b");
    // Only the end of the location is compared; the address in the extras tells which library is
    // opened.
    EXPECT_TRUE(pushed[1].endsWith("/books")) << pushed[1].toStdString();
    EXPECT_EQ(pushedExtras[1].toMap().value("url").toString(), urlB);
    // B has no caption here, so the key is left out rather than passed empty.
    EXPECT_FALSE(pushedExtras[1].toMap().contains("caption"));
}

TEST_P(PeerDetails, ACaptionIsStoredRemovedAndKeptWhenTheCoreRefusesIt)
{
    const std::int64_t peer = saveBOnLan();
    makeDetails(relationOfB());
    ASSERT_FALSE(details->hasCaption());

    // The outer spaces are trimmed and the markup is stored as typed, since it is only ever text.
    editCaption(QStringLiteral("  Tuesdays at <b>Marie's</b>  "));
    // Nothing was stored when the question was asked, so there was nothing to remove.
    EXPECT_EQ(lastArgs().value("removable").toBool(), false);
    EXPECT_EQ(details->caption(), "Tuesdays at <b>Marie's</b>");
    EXPECT_EQ(storedCaptionOfB(), "Tuesdays at <b>Marie's</b>");
    EXPECT_EQ(messages.last(), "success: peer_caption_saved");

    // Cancelled: nothing asked of the core.
    editCaption(QVariant());
    // The editor is offered the stored, trimmed caption to start from.
    EXPECT_EQ(lastArgs().value("text").toString(), "Tuesdays at <b>Marie's</b>");
    EXPECT_EQ(lastArgs().value("removable").toBool(), true);
    EXPECT_EQ(details->caption(), "Tuesdays at <b>Marie's</b>");

    // "Remove" answers an empty text, as does saving an empty field.
    editCaption(QString());
    // The empty QString is a valid variant, so this was an answer and not a cancel; the core then
    // holds no caption rather than an empty one.
    EXPECT_FALSE(details->hasCaption());
    EXPECT_EQ(storedCaptionOfB(), std::nullopt);
    EXPECT_EQ(messages.last(), "success: peer_caption_removed");

    editCaption(QStringLiteral("Kept"));
    ASSERT_EQ(details->caption(), "Kept");
    // The peer is gone from the core behind the page: the core answers 404.
    ASSERT_TRUE(awaitTask(api->deletePeer(peer)).isSuccess());
    // Counted first, so the check below proves that the refusal gave exactly one message and no
    // success beside it.
    const int before = messages.size();
    editCaption(QStringLiteral("Lost"));
    // The page keeps the last caption the core accepted, not the one just typed.
    EXPECT_EQ(details->caption(), "Kept");
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.last(),
              QStringLiteral("error: peer_caption_failed: Peer %1 not found").arg(peer));
    EXPECT_EQ(storedCaptionOfB(), "(not saved)");
}

TEST_P(PeerDetails, ACaptionForALibraryKnownOnlyThroughTheHubIsStoredNowhere)
{
    // The relation has a follow but no saved member, so there is no peer in A's core to hold a
    // caption. The flow still settles, without a message.
    makeDetails(LibraryRelation({.nodeId = "followed-node", .follow = followWith("active")}));
    const int before = messages.size();
    editCaption(QStringLiteral("Anything"));
    EXPECT_FALSE(details->hasCaption());
    EXPECT_EQ(messages.size(), before);
}

TEST_P(PeerDetails, TheHubIsAskedOnlyWithItsDirectoryOnAndItsAvatarOutlivesACaptionEdit)
{
    saveBOnLan();
    QStringList asked;
    auto lookup = [&](PeerDetailController::Deps& deps) {
        // Replaces the hub lookup with one that notes each node asked for. The seed in its avatar
        // is a marker that can be found again in the avatar's URL.
        deps.hubProfile =
            [&asked](QString node) -> QCoro::Task<std::optional<protocol::CoreHubProfile>> {
            asked << node;
            protocol::CoreHubProfile profile;
            profile.nodeId = node.toStdString();
            profile.avatarConfig = R"({"style":"bottts","seed":"from-the-hub"})";
            co_return profile;
        };
    };
    auto openAndWait = [&] {
        // The signal also comes when the hub is not asked. Waiting for it is what makes an empty
        // list of questions mean something, rather than that the page was still loading.
        QSignalSpy loaded(details.get(), &PeerDetailController::hubInfoLoaded);
        details->open();
        ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    };

    ASSERT_FALSE(directory->hubEnabled());
    makeDetails(relationOfB(), lookup);
    openAndWait();
    EXPECT_TRUE(asked.isEmpty()) << "directory off";

    directory->setHubEnabled(true);
    makeDetails(LibraryRelation({.nodeId = "peer_7"}), lookup);
    openAndWait();
    EXPECT_TRUE(asked.isEmpty()) << "a library without a UUID is not in the directory";

    makeDetails(relationOfB(), lookup);
    openAndWait();
    // Exactly one entry: the two earlier pages added nothing and this one asked once.
    EXPECT_EQ(asked, QStringList{uuidB});
    EXPECT_TRUE(details->avatarUrl().contains("from-the-hub"))
        << details->avatarUrl().toStdString();
    editCaption(QStringLiteral("Tuesdays"));
    EXPECT_EQ(details->caption(), "Tuesdays");
    // Storing a caption must not lose what open() learned from the hub; the marker is still in the
    // URL.
    EXPECT_TRUE(details->avatarUrl().contains("from-the-hub"));
}

TEST_P(PeerDetails, ASyncRefusedByTheCoreIsNotReportedAsStarted)
{
    if (!bridgeMode())
        GTEST_SKIP() << "the core takes its own address from this process's network only when "
                        "loaded through the bridge";
    saveBOnLan();
    makeDetails(relationOfB());
    awaitTask(details->syncNow());
    EXPECT_EQ(messages.last(), "info: sync_started");

    // Without a local address of its own the core answers 503.
    PeerNetwork::replaceInstanceForTests(std::make_unique<PeerDetailsWithoutLan>());
    awaitTask(details->syncNow());
    // The usual instance returns before the checks, so later tests do not inherit the one without
    // an address.
    PeerNetwork::replaceInstanceForTests(std::make_unique<OwnAddress>());
    EXPECT_EQ(messages.last(), "warning: sync_failed: No valid LAN IP available for P2P sync");
    // The busy state ends with a refusal as well as with a success.
    EXPECT_FALSE(details->syncBusy());
}

TEST_P(PeerDetails, DeletingAsksFirstAndTheCardLeavesTheList)
{
    const std::int64_t peer = saveBOnLan();
    // The card opens the page from its actions; a page that ends with "deleted" takes the card
    // off the list.
    builtScreens.insert(QStringLiteral("PeerDetailScreen"));
    // The recorded push answers as if the page had closed with this value. Nothing is deleted in
    // the core here, which is why relationOfB() still finds B further down.
    pushResult = QStringLiteral("deleted");
    openScreen();
    ASSERT_NE(row("relation", uuidB), nullptr);
    bool offered = false;
    // Listens to the list screen's prompts, which are separate from those of the detail
    // controller, so it does not disturb answerNext() below.
    const ScopedConnection answering =
        connectInScope(network().prompts(), &ViewPrompts::requested,
                       [&](int serial, const QString& kind, const QVariantMap& args) {
                           if (kind != "relationActions")
                               return network().prompts()->dismiss(serial);
                           // Noted separately because the answer is sent whether or not the entry
                           // was among those offered.
                           for (const QVariant& entry : args.value("entries").toList())
                               offered |= entry.toMap().value("id") == "view_profile";
                           network().prompts()->answer(serial, QStringLiteral("view_profile"));
                       });
    awaitTask(network().showRelationActions(uuidB));
    EXPECT_TRUE(offered);
    ASSERT_FALSE(pushed.isEmpty());
    EXPECT_EQ(pushed.last(), QStringLiteral("/peers/%1/details").arg(peer));
    EXPECT_EQ(row("relation", uuidB), nullptr);

    makeDetails(relationOfB());
    answerNext("confirmDelete", QVariant());
    awaitTask(details->deleteAfterConfirm());
    EXPECT_TRUE(closedWith.isEmpty());
    EXPECT_EQ(lastArgs().value("message").toString(), "confirm_delete Library B?");
    // There is no event to wait for when nothing should happen, so a deletion started by mistake
    // gets time to reach the core before B is looked up.
    QTest::qWait(100);
    EXPECT_EQ(storedUrlOfB(), urlB) << "still saved";

    answerNext("confirmDelete", true);
    awaitTask(details->deleteAfterConfirm());
    ASSERT_EQ(closedWith.size(), 1);
    // The same value that made the list drop the card above.
    EXPECT_EQ(closedWith[0].toString(), "deleted");
    // Polled, so the check does not depend on the core having finished by the time the page
    // closes.
    EXPECT_TRUE(waitFor([&] { return storedUrlOfB() == "(not saved)"; }));
}

TEST_P(PeerDetails, ThePageShowsTheLibraryAndOutsideTextsStayPlain)
{
    // The page is really drawn in this test, so its avatar images are pointed at the fixture's own
    // service.
    ASSERT_TRUE(AvatarConfig::setImageServiceBaseUrl(avatars.base()));
    const std::int64_t peer = saveBOnLan();
    // Stored before relationOfB() reads the peer, or the relation would carry no caption.
    awaitTask(api->updatePeerDisplayName(peer, QStringLiteral("<i>Aunt's</i> shelf")));
    directory->setHubEnabled(true);
    QList<QUrl> opened;
    makeDetails(relationOfB(), [&opened](PeerDetailController::Deps& deps) {
        deps.openUrl = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
        deps.hubProfile = [](QString node) -> QCoro::Task<std::optional<protocol::CoreHubProfile>> {
            protocol::CoreHubProfile profile;
            profile.nodeId = node.toStdString();
            profile.displayName = "Library B";
            profile.website = " atelier.example.org ";
            co_return profile;
        };
    });
    scene = std::make_unique<ViewScene>(*settings);
    RoutePage::Contents contents;
    contents.screen = QStringLiteral("PeerDetailScreen");
    routePage = std::make_unique<RoutePage>(contents);
    // From here `details` is empty: the helpers that go through it cannot be used, and TearDown()
    // has nothing to delete there. The spy is attached before the page is shown, so an early
    // signal is not missed.
    PeerDetailController* page = details.release();
    QSignalSpy loaded(page, &PeerDetailController::hubInfoLoaded);
    routePage->setController(page);
    QString error;
    window = scene->showPage("PeerDetailScreen", routePage.get(),
                             QUrl::fromLocalFile(path("Scene.qml")), error);
    ASSERT_TRUE(window) << error.toStdString();
    ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty(); }));
    QTest::qWait(100);
    auto shown = [&](const char* name) {
        return ViewScene::findShown(window->contentItem(), name);
    };

    ASSERT_NE(shown("peerDetailName"), nullptr);
    EXPECT_EQ(shown("peerDetailName")->property("text").toString(), "Library B");
    QQuickItem* caption = shown("peerDetailCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->property("text").toString(), "<i>Aunt's</i> shelf");
    EXPECT_EQ(caption->property("textFormat").toInt(), Qt::PlainText);
    ASSERT_NE(shown("peerChipConnection"), nullptr);
    ASSERT_NE(shown("peerInfoValue_website"), nullptr);
    EXPECT_EQ(shown("peerInfoValue_website")->property("text").toString(),
              "https://atelier.example.org");
    page->openWebsite();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://atelier.example.org")});
    for (const char* button : {"peerAction_browse", "peerAction_sync", "peerAction_delete"})
        EXPECT_NE(shown(button), nullptr) << button;
    // B is saved but not followed, so there is nothing to unfollow.
    EXPECT_EQ(shown("peerAction_unfollow"), nullptr);

    // The node id copies itself; the pencil opens the caption editor over the page.
    QMetaObject::invokeMethod(shown("peerNodeId"), "clicked");
    EXPECT_EQ(copied, QStringList{uuidB});
    QMetaObject::invokeMethod(shown("peerEditCaption"), "clicked");
    QObject* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // The dialog object may exist while closed, so only one that reports itself opened counts.
        for (QObject* o : window->findChildren<QObject*>("peerCaptionDialog"))
            if (o->property("opened").toBool())
                dialog = o;
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->property("fieldText").toString(), "<i>Aunt's</i> shelf");
    // An invalid value closes the editor without an answer, as cancelling does.
    QMetaObject::invokeMethod(dialog, "finish", Q_ARG(QVariant, QVariant()));
    EXPECT_TRUE(waitFor([&] { return !dialog->property("opened").toBool(); }));
}
