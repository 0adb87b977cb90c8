/*
 * Covers the way of an invite link into the application: InviteLink turns the `d` parameter into a
 * map, DeepLinkHandler passes that map to a callback after a delay, and DeepLinkReceiver carries a
 * link from a second launch to the running one. The tests encode a sample payload with
 * FrameTest::base64Url, feed it in, and check the decoded fields, the number of calls and the log.
 * Delays and local connections are real, so the tests wait through sleepMs(), which keeps the
 * event loop turning.
 */
#include "app/ui/frame/frame_fixture.h"

#include "providers/network/invite_link.h"
#include "ui/frame/routing/deep_links.h"

#include <QCoro/QCoroTimer>
#include <QUuid>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The decoder gives known short keys long names (`n` arrives as "name") and passes unknown ones
// such as "extra" through. The check mark is outside ASCII, so a decoder that did not read UTF-8
// would spoil the name.
const QJsonObject kShortPayload{{"v", 4},
                                {"n", "Ada ✓"},
                                {"u", "http://192.168.1.4:8000"},
                                {"lu", "0c9b9a0e-2f59-4a42-9a55-5c1f8f1d2b11"},
                                {"wt", "write-token-123"},
                                {"extra", "kept"}};

// Waits on a Qt timer, so the handler's delayed call and the receiver's signals can arrive
// meanwhile; blocking the thread would hold them back. The duration is a parameter because
// parameters are copied into the coroutine's frame.
void sleepMs(int ms)
{
    awaitTask([](int m) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(m));
    }(ms));
}

TEST(InviteLink, DecodesPaddedUnpaddedAndStandardAlphabetPayloads)
{
    // A name chosen so that the encoded text holds '-' / '_' and needs padding.
    const QString padded = FrameTest::base64Url(kShortPayload, true);
    const QString unpadded = FrameTest::base64Url(kShortPayload, false);
    // If the payload's length ever became a multiple of three bytes, both forms would be equal and
    // the padded case would test nothing new.
    ASSERT_NE(padded, unpadded) << "the fixture must need padding";
    // Made from the unpadded text, so this case combines the other alphabet with missing padding.
    // It goes straight to decodePayload(), where no URL parsing can touch its '+'.
    QString standard = unpadded;
    standard.replace('-', '+').replace('_', '/');

    for (const QString& d : {padded, unpadded, standard}) {
        const QVariantMap payload = InviteLink::decodePayload(d);
        EXPECT_EQ(payload.value("name").toString(), "Ada ✓");
        EXPECT_EQ(payload.value("version").toInt(), 4);
        EXPECT_EQ(payload.value("relay_write_token").toString(), "write-token-123");
        EXPECT_EQ(payload.value("library_uuid").toString(), "0c9b9a0e-2f59-4a42-9a55-5c1f8f1d2b11");
        EXPECT_EQ(payload.value("extra").toString(), "kept");
        // The short key is replaced, not kept beside the long one.
        EXPECT_FALSE(payload.contains("n"));
    }
}

TEST(InviteLink, BadPayloadsAndOtherLinksGiveNothing)
{
    const QString array = QString::fromLatin1(QByteArray("[1,2]").toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The byte E9 opens a three-byte UTF-8 sequence, but a plain quote follows it, so the text is
    // invalid.
    const QString latin1 =
        QString::fromLatin1(QByteArray("{\"n\":\"\xe9\"}").toBase64(QByteArray::Base64UrlEncoding));
    struct Row
    {
        QString link;
        // False for links turned away before any decoding, which must leave the log quiet.
        bool logsDecodeError;
    };
    // "abcde" is one character more than a group of four; that last one carries 6 bits, too few
    // for a byte.
    const Row rows[] = {
        {"vellumora://invite?d=" + array, true},     // valid base64url, not an object
        {"vellumora://invite?d=%21%21%21%21", true}, // not base64
        {"vellumora://invite?d=" + latin1, true},    // not UTF-8
        {"vellumora://invite?d=abcde", true},        // impossible length
        {"vellumora://invite", false},               // no d
        {"vellumora://other?d=" + FrameTest::base64Url(kShortPayload, false), false},
        {"https://example.org/join?d=" + FrameTest::base64Url(kShortPayload, false), false},
    };
    for (const Row& row : rows) {
        // A new capture for each row, so its count starts at zero.
        LogCapture log;
        EXPECT_EQ(InviteLink::parseInviteUri(QUrl(row.link)), std::nullopt)
            << row.link.toStdString();
        EXPECT_EQ(log.count("Deep link decode error: "), row.logsDecodeError ? 1 : 0)
            << row.link.toStdString();
    }
    // Differs from the last row in its path alone: /invite is taken where /join was refused.
    const auto web = InviteLink::parseInviteUri(
        QUrl("https://example.org/invite?d=" + FrameTest::base64Url(kShortPayload, false)));
    ASSERT_TRUE(web.has_value());
    EXPECT_EQ(web->value("name").toString(), "Ada ✓");
}

TEST(DeepLinkHandler, NavigatesOnceAfterTheDelayAndSkipsDuplicates)
{
    QList<QVariantMap> navigations;
    DeepLinkHandler handler([&](const QVariantMap& payload) { navigations << payload; });
    const QUrl link("vellumora://invite?d=" + FrameTest::base64Url(kShortPayload, false));
    LogCapture log;

    handler.handle(link);
    handler.handle(link); // the same link again, e.g. initial link then the stream
    sleepMs(150);
    EXPECT_TRUE(navigations.isEmpty()) << "navigation waits 300 ms";
    // About 450 ms have passed by now, beyond the 300 ms delay.
    sleepMs(300);
    ASSERT_EQ(navigations.size(), 1);
    EXPECT_EQ(navigations.first().value("name").toString(), "Ada ✓");
    EXPECT_EQ(log.count("Deep link: skipped (duplicate)"), 1);
    EXPECT_EQ(log.count("Deep link: parsed invite for \"Ada ✓\""), 1);

    // A bad link in between: tried once, and the good link afterwards is handled again.
    handler.handle(QUrl("vellumora://invite?d=%21%21"));
    handler.handle(QUrl("vellumora://invite?d=%21%21"));
    // Duplicates are judged against the latest link, even one that failed: the second bad link is
    // skipped, and this one counts as new because the bad one came between.
    handler.handle(link);
    sleepMs(400);
    EXPECT_EQ(navigations.size(), 2);
    EXPECT_EQ(log.count("Deep link decode error: "), 1);
    EXPECT_EQ(log.count("Deep link: _parseInviteUri returned null for vellumora://invite"), 1);
    // The payload holds a write token, so neither it nor the query that encodes it may reach the
    // log.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("write-token") || line.contains("?d=")) << line.toStdString();
}

TEST(DeepLinkHandler, NoNavigationOnceTheHandlerIsGone)
{
    int navigations = 0;
    auto handler = std::make_unique<DeepLinkHandler>([&](const QVariantMap&) { ++navigations; });
    handler->handle(QUrl("vellumora://invite?d=" + FrameTest::base64Url(kShortPayload, true)));
    // Destroyed before the event loop runs again, with the navigation still pending; the wait that
    // follows outlasts the delay.
    handler.reset();
    sleepMs(400);
    EXPECT_EQ(navigations, 0);
}

TEST(DeepLinkReceiver, ASecondLaunchHandsItsLinkToTheRunningInstance)
{
    // A random name keeps this test apart from other runs and from a real instance on the same
    // machine.
    const QString name = "vellumora-test-" + QUuid::createUuid().toString(QUuid::Id128);
    DeepLinkReceiver running(name);
    ASSERT_TRUE(running.listen());
    DeepLinkReceiver second(name);
    EXPECT_FALSE(second.listen()) << "one instance per profile";

    QList<QUrl> links;
    int activations = 0;
    // Both signals are connected before anything is forwarded, since a signal emitted earlier
    // would be lost.
    QObject::connect(&running, &DeepLinkReceiver::linkReceived,
                     [&](const QUrl& link) { links << link; });
    QObject::connect(&running, &DeepLinkReceiver::activationRequested, [&] { ++activations; });
    EXPECT_TRUE(DeepLinkReceiver::forwardToRunningInstance(name, "vellumora://invite?d=abc"));
    // An empty text asks for the window only: it must count as an activation and add no link.
    EXPECT_TRUE(DeepLinkReceiver::forwardToRunningInstance(name, QString()));
    // Waits for both messages, for about 500 ms at most (50 rounds of 10 ms).
    for (int i = 0; i < 50 && (links.isEmpty() || activations == 0); ++i)
        sleepMs(10);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first(), QUrl("vellumora://invite?d=abc"));
    EXPECT_EQ(activations, 1);

    // With nobody listening under the name, the caller must learn that its text was not delivered.
    EXPECT_FALSE(DeepLinkReceiver::forwardToRunningInstance(name + "-nobody", "x", 200));
}

} // namespace
