// Pairing between two real installations: this one joining the other's offer (the check code on
// both sides, confirm and cancel, wrong codes, an installation that does not pair) and this one
// offering while the other joins through its listener (the check code appears, remove unlinks,
// the countdown), and no confirmation without a code.

#include "app/ui/devices/device_pairing_fixture.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include <thread>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Adds nothing to the base fixture but a suite name, which the tests and the instantiation at the
// end both need.
class DevicePairing : public DevicePairingTest
{
};

// An "offering installation" that takes any code and answers success without pairing.
LoopbackPeer nonPairingOfferer()
{
    // Returned as a temporary, so the object is built directly in the caller's variable; its
    // thread holds its address and it could not be moved. The answer claims success for each POST
    // but carries no check code, so the controller gets nothing the user could compare.
    return LoopbackPeer([](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"success":true,"device_id":7})", "application/json");
    });
}

TEST_P(DevicePairing, JoiningShowsTheCheckCodeOfBothSidesAndLinksOnlyOnConfirm)
{
    open();
    const QString code = otherOffers();
    typeCode(code);
    ASSERT_TRUE(controller->checking()) << messages.join('\n').toStdString();
    EXPECT_EQ(controller->view(), "enterCode");
    EXPECT_TRUE(controller->canConfirm());
    // Accepting the code has already stored the link on this side, and what is still open is its
    // confirmation. So the list holds one entry before the user has pressed anything.
    const auto waiting = awaitTask(native::deviceListLinked());
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_FALSE(waiting[0].confirmed) << "nothing confirmed before the user compared the codes";

    // The other side lists this one, unconfirmed, with the same check code.
    const auto theirs = otherDevices();
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0]["name"], "Laptop");
    EXPECT_EQ(theirs[0]["confirmed"], false);
    // Each installation works the code out on its side, so equal texts show that both took part in
    // the same exchange.
    EXPECT_EQ(controller->checkCode().toStdString(), theirs[0]["check_code"].get<std::string>());
    EXPECT_THAT(controller->checkCode().toStdString(),
                ::testing::MatchesRegex("[0-9]{3} [0-9]{3}"));
    EXPECT_EQ(controller->checkText(), "pairing_check_instruction Office PC");

    // Before the other side confirmed, a sync is refused there.
    controller->confirmCheck();
    ASSERT_TRUE(waitUntil([&] { return controller->view() == QLatin1String("devices"); }));
    EXPECT_EQ(messages.last(), "success: pairing_success");
    const auto linked = awaitTask(native::deviceListLinked());
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].name, "Office PC");
    EXPECT_TRUE(linked[0].confirmed);
    // This side has confirmed and the other has not, so the request reaches the other's listener
    // and comes back with 403. One confirmation alone lets no data through.
    awaitTask(provider->triggerSync(linked[0].id, QStringLiteral("push"),
                                    QStringLiteral("http://127.0.0.2:%1").arg(otherListenerPort)));
    // An ASSERT, because the next line reads the error's text.
    ASSERT_TRUE(provider->error().has_value());
    EXPECT_THAT(provider->error()->toStdString(), ::testing::HasSubstr("403"));

    // Uses the id from the other's own list, taken before this side confirmed; it stays valid
    // since the entry is only confirmed and not made again.
    otherConfirms(theirs[0]["id"].get<int>());
    awaitTask(provider->triggerSync(linked[0].id, QStringLiteral("both"),
                                    QStringLiteral("http://127.0.0.2:%1").arg(otherListenerPort)));
    // The text after << is evaluated only when the check fails, which is exactly when there is an
    // error to read.
    EXPECT_FALSE(provider->error().has_value()) << provider->error()->toStdString();
}

TEST_P(DevicePairing, CancellingTheCheckCodeLinksNothingHere)
{
    open();
    typeCode(otherOffers());
    ASSERT_TRUE(controller->checking());
    // Takes back the unconfirmed link that accepting the code had stored, which is why the list of
    // links ends empty here.
    controller->rejectCheck();
    ASSERT_TRUE(waitUntil([&] { return controller->view() == QLatin1String("devices"); }));
    EXPECT_TRUE(controller->typedCode().isEmpty());
    EXPECT_TRUE(awaitTask(native::deviceListLinked()).empty());
}

TEST_P(DevicePairing, WrongCodesAreSaidAndFiveOfThemVoidTheOffer)
{
    open();
    const QString code = otherOffers();
    // The offered code may be any six digits, even 000000, in which case 000001 is the wrong one.
    // Without this the test would now and then pair on its first try.
    const QString wrong = code == "000000" ? "000001" : "000000";
    // Each round goes through the whole entry again, so each attempt starts from a fresh selection
    // and gives its own error message.
    for (int i = 0; i < 5; ++i) {
        typeCode(wrong);
        EXPECT_FALSE(controller->checking());
        EXPECT_EQ(controller->view(), "enterCode");
        EXPECT_TRUE(messages.last().startsWith("error: pairing_error: "))
            << messages.last().toStdString();
        EXPECT_EQ(controller->typedCode(), wrong) << "the typed code stays";
    }
    // The sixth attempt sends the right code, so its refusal can only come from the five before
    // it.
    typeCode(code);
    EXPECT_FALSE(controller->checking()) << "the offer is void after five wrong codes";
    EXPECT_TRUE(otherDevices().empty());
}

TEST_P(DevicePairing, AnInstallationThatDoesNotPairGivesNoCodeAndLinksNothing)
{
    const LoopbackPeer other = nonPairingOfferer();
    // Comes before open() and replaces the peer announced by SetUp, so index 0 in typeCode() is
    // now the server that does not pair. The announced key is still the real installation's.
    announceOther(QStringLiteral("127.0.0.1"), other.port());
    open();
    typeCode(QStringLiteral("123456"));
    EXPECT_FALSE(controller->checking());
    EXPECT_FALSE(controller->canConfirm());
    EXPECT_EQ(controller->view(), "enterCode");
    EXPECT_EQ(controller->typedCode(), "123456");
    EXPECT_TRUE(controller->canPair()) << "the selection stays";
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("error: pairing_error: "))
        << messages.last().toStdString();
    EXPECT_TRUE(awaitTask(native::deviceListLinked()).empty());
}

TEST_P(DevicePairing, NoConfirmWithoutACodeToCompare)
{
    // A device named by its keys alone: its card has no code, and confirm does nothing.
    const std::vector<std::uint8_t> key(32, 9);
    // Registered directly in the core with the same 32 bytes for both keys, so no code exchange
    // ever took place and there is nothing to derive a check code from.
    const auto id = awaitTask(native::deviceRegisterLinked("Desk", key, key));
    open();
    ASSERT_TRUE(waitUntil([&] { return controller->devices()->rowCount() == 1; }));
    EXPECT_EQ(controller->devices()
                  ->data(controller->devices()->index(0), LinkedDeviceListModel::CheckCodeRole)
                  .toString(),
              "");
    controller->confirmDevice(id);
    // When nothing is meant to happen there is no state to wait for, so a fixed pause gives a
    // wrongly sent confirmation time to arrive.
    settle(100);
    EXPECT_FALSE(awaitTask(native::deviceListLinked()).at(0).confirmed);
    EXPECT_FALSE(controller->canConfirm());
    // No check is open on the page either, so this call must not even start a confirmation.
    controller->confirmCheck();
    EXPECT_FALSE(controller->confirming());
}

TEST_P(DevicePairing, ThePairButtonWaitsForSixDigitsAndAPickedInstallation)
{
    open();
    controller->startEnterCode();
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoadingPeers(); }));
    // Five digits with an installation picked, then six: only the length changes between the two
    // checks, so it alone decides the first one.
    controller->setTypedCode(QStringLiteral("12345"));
    controller->selectInstallation(0);
    EXPECT_FALSE(controller->canPair());
    controller->setTypedCode(QStringLiteral("123456"));
    EXPECT_TRUE(controller->canPair());
    controller->refreshInstallations();
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoadingPeers(); }));
    EXPECT_FALSE(controller->canPair()) << "reloading the list clears the selection";
}

// A driver joins this installation's offer through its listener, as another installation would.
class DeviceOffering : public DevicePairingTest
{
protected:
    void SetUp() override
    {
        // The base set-up starts both cores. What follows opens a listener on this side as well,
        // because here the other installation is the one that connects.
        DevicePairingTest::SetUp();
        const HttpResponse listener =
            awaitTask(server.post("/api/devices/listener",
                                  nlohmann::ordered_json{{"address", "127.0.0.1"}, {"port", 0}}));
        ASSERT_EQ(listener.statusCode, 200);
        ownListenerPort = listener.data["port"].get<int>();
        open();
        // Waits until the offer exists, so each test of this suite starts on the code view with a
        // valid code of six digits.
        awaitTask(controller->generateCodeNow());
        ASSERT_EQ(controller->pairingCode().size(), 6) << messages.join('\n').toStdString();
    }
    // The other installation's core joins with the code shown here.
    int driverJoins(int expected = 200)
    {
        // The request goes to the other installation's core, which then contacts this side's
        // listener itself. The code is read from the controller at the time of the call, so after
        // a new offer the new code is sent.
        HttpRequest request = HttpRequest::make(
            "POST", QStringLiteral("/api/devices/pair/join"),
            nlohmann::ordered_json{
                {"peer_url",
                 QStringLiteral("http://127.0.0.1:%1").arg(ownListenerPort).toStdString()},
                {"code", controller->pairingCode().toStdString()},
                {"device_name", "Desk"}});
        // Takes any status as an answer, so that a refusal such as 410 comes back to be compared
        // instead of ending as a failed request.
        request.acceptStatus = [](int) { return true; };
        const HttpResponse answer = awaitTask(otherApi.send(std::move(request)));
        if (answer.statusCode != expected)
            ADD_FAILURE() << answer.data.dump();
        // Empty when the join was refused, since such an answer has no check code to read.
        joinedCode = QString::fromStdString(answer.data.value("check_code", std::string()));
        return answer.statusCode;
    }
    QString joinedCode;
    int ownListenerPort = 0;
};

TEST_P(DeviceOffering, TheCodeTurnsIntoTheCheckCodeOnceUsedAndRemoveUnlinks)
{
    EXPECT_EQ(controller->view(), "showCode");
    EXPECT_EQ(controller->expiryText(), "pairing_code_expires 5:00");
    ASSERT_EQ(driverJoins(), 200);
    // The link exists in the core by now, but the page learns of it only when its timer ticks, and
    // the fake timers have not moved yet.
    EXPECT_FALSE(controller->checking());
    timers.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return controller->checking(); })) << "within a tick";
    const auto listed = awaitTask(server.get("/api/devices")).data["devices"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(controller->checkCode().toStdString(), listed[0]["check_code"].get<std::string>());
    EXPECT_EQ(controller->checkCode(), joinedCode) << "both screens show one code";
    EXPECT_EQ(controller->checkText(), "pairing_check_instruction Desk");
    // Read after the check code appeared. Five more seconds on the timers leave it unchanged, so
    // the offer cannot expire while the user compares the codes.
    const int remaining = controller->remainingSeconds();
    timers.advance(5000);
    EXPECT_EQ(controller->remainingSeconds(), remaining) << "the used offer's countdown ends";

    // On the offering side, too, rejecting removes the link that the join made, and here the
    // removal is also told in a message.
    controller->rejectCheck();
    ASSERT_TRUE(waitUntil([&] { return controller->view() == QLatin1String("devices"); }));
    EXPECT_TRUE(awaitTask(native::deviceListLinked()).empty());
    EXPECT_EQ(messages.last(), "info: pairing_remove_success");
}

TEST_P(DeviceOffering, ConfirmingTheCheckCodeConfirmsTheDevice)
{
    ASSERT_EQ(driverJoins(), 200);
    timers.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return controller->checking(); }));
    // The other installation's core stored the link through the join, and this confirms it on this
    // side only.
    controller->confirmCheck();
    ASSERT_TRUE(waitUntil([&] { return controller->view() == QLatin1String("devices"); }));
    const auto linked = awaitTask(native::deviceListLinked());
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_TRUE(linked[0].confirmed);
    ASSERT_TRUE(waitUntil([&] { return controller->devices()->rowCount() == 1; }));
}

TEST_P(DeviceOffering, TheCountdownTurnsRedUnderAMinuteAndExpiresOnce)
{
    // An offer lasts 300 seconds, so after 240 there are 60 left: the text says 1:00 and the
    // progress is 60 / 300 = 0.2. Exactly one minute is not urgent yet; the next second, at 0:59,
    // is.
    timers.advance(240 * 1000);
    EXPECT_EQ(controller->expiryText(), "pairing_code_expires 1:00");
    EXPECT_FALSE(controller->expiryUrgent());
    EXPECT_DOUBLE_EQ(controller->expiryProgress(), 0.2);
    timers.advance(1000);
    EXPECT_EQ(controller->expiryText(), "pairing_code_expires 0:59");
    EXPECT_TRUE(controller->expiryUrgent());
    // Uses up the last 59 seconds, so the countdown reaches zero on this step and the page leaves
    // the code view.
    timers.advance(59 * 1000);
    EXPECT_EQ(controller->view(), "devices");
    EXPECT_TRUE(controller->pairingCode().isEmpty());
    // Lets ten more seconds pass after the end, since a timer left running would give the message
    // a second time.
    timers.advance(10 * 1000);
    EXPECT_EQ(countOf("info: pairing_code_expired"), 1);
}

// Strangers sent the offer its bound of wrong codes: within a tick the screen says that someone
// is guessing, the countdown stops, the right code no longer pairs, and one action makes a new
// offer that does.
TEST_P(DeviceOffering, AGuessedOfferSaysSoAndANewOneTakesCodes)
{
    const QString guessed = controller->pairingCode();
    // The guesses go straight into the database, so the controller can find them only when it asks
    // the core at the next tick.
    strangersGuessed(20);
    timers.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return controller->offerGuessed(); }));
    EXPECT_EQ(controller->view(), "showCode");
    const int remaining = controller->remainingSeconds();
    timers.advance(5000);
    EXPECT_EQ(controller->remainingSeconds(), remaining) << "the countdown stopped";
    // The page still holds the right code, so this join fails because of the state of the offer
    // and not because of what was typed.
    EXPECT_EQ(driverJoins(410), 410) << "the right code is refused too";
    EXPECT_EQ(countOf("info: pairing_code_expired"), 0);

    controller->generateCode();
    // generateCode() returns before the new offer is there, and the checks below would otherwise
    // see the old one.
    ASSERT_TRUE(waitUntil([&] { return !controller->isGenerating(); }));
    EXPECT_FALSE(controller->offerGuessed());
    EXPECT_EQ(controller->pairingCode().size(), 6);
    // The new offer starts with its full time and takes over nothing from the countdown that was
    // stopped.
    EXPECT_EQ(controller->remainingSeconds(), DevicePairingController::kOfferSeconds);
    ASSERT_EQ(driverJoins(), 200);
    timers.advance(1000);
    EXPECT_TRUE(waitUntil([&] { return controller->checking(); }));
}

TEST_P(DeviceOffering, CancelLeavesTheCodeAndBackGoesToTheSettingsFromTheList)
{
    controller->copyCode();
    EXPECT_EQ(copied, controller->pairingCode());
    // The first back only leaves the code view for the list and so navigates nowhere; the second
    // one, from the list, leaves the page.
    controller->back();
    EXPECT_EQ(controller->view(), "devices");
    EXPECT_TRUE(went.isEmpty());
    controller->back();
    EXPECT_EQ(went, QStringList{"/settings"});
    // This library onto a new computer: the copy's page opens over the list.
    controller->openLinkDevice();
    EXPECT_EQ(went, (QStringList{"/settings", "push /profile/link-device"}));
    const int pending = int(timers.pendingCount());
    timers.advance(1000);
    EXPECT_LE(int(timers.pendingCount()), pending) << "no countdown runs any more";
}

// Only one mode runs, unlike suites that use both: the tests call the native functions directly,
// and these work on the core inside this process.
INSTANTIATE_TEST_SUITE_P(Bridge, DevicePairing, ::testing::Values(true), modeName);
INSTANTIATE_TEST_SUITE_P(Bridge, DeviceOffering, ::testing::Values(true), modeName);

} // namespace
