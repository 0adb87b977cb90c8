// Invite payloads and links: the compact form, long links and their strict decoding, scanned
// texts, and short links against the real hub and against scripted pages.

#include "app/models/json_test_support.h"
#include "app/services/api/api_service_fixture.h"
#include "app/services/closed_port.h"
#include "app/support/hub_program.h"

#include "providers/network/invite_payload.h"

#include <gmock/gmock.h>
#include <httplib.h>

using namespace vellumora;
using namespace vellumora::testing;
using namespace vellumora::invite_payload;
using nlohmann::ordered_json;
using vellumora::test::keysOf;

namespace {

// Both keys have 64 hex digits, the form decodePayload accepts; the second is 16 digits repeated
// four times. This one consists of letters, so its upper-case form differs, which the test of own
// invites relies on.
const QString kKey = QString(64, 'a');
const QString kOtherKey = QStringLiteral("0123456789abcdef").repeated(4);

// Sets all the optional members; tests reset the ones they want absent. The name holds a letter
// outside ASCII and the token holds '+', '/' and '=', so a round trip also covers UTF-8 and the
// characters of base64 inside a value.
InviteFields fullFields()
{
    InviteFields f;
    f.name = QStringLiteral("Bibliothèque des Lilas");
    f.url = QStringLiteral("http://192.168.1.20:8471");
    f.libraryUuid = QStringLiteral("0c9b9a0e-2f59-4a42-9a55-5c1f8f1d2b11");
    f.ed25519PublicKey = kKey;
    f.x25519PublicKey = kOtherKey;
    f.relayUrl = QStringLiteral("https://relay.example.org");
    f.mailboxId = QStringLiteral("5d1c7a52-2b9e-4d6e-8f0a-1b2c3d4e5f60");
    f.relayWriteToken = QStringLiteral("c2VjcmV0+dG9rZW4/=");
    return f;
}

// Encodes JSON text directly, without buildInvitePayload, so that tests can also make payloads the
// builder would not produce.
QString encoded(const std::string& json, QByteArray::Base64Options options)
{
    return QString::fromLatin1(QByteArray::fromStdString(json).toBase64(options));
}

// A loopback server answering every GET and POST with `handler`.
std::unique_ptr<LoopbackServer>
pageServer(std::function<void(const httplib::Request&, httplib::Response&)> handler)
{
    // The handler is copied into the server, but whatever it captured by reference is not: the
    // caller's locals must outlive the returned server.
    return std::make_unique<LoopbackServer>([handler](httplib::Server& s) {
        s.Get(".*", handler);
        s.Post(".*", handler);
    });
}

} // namespace

TEST(InvitePayload, TheCompactFormHasItsMembersInOrder)
{
    // An unset optional member is left out, while an empty address is still written as "u":"".
    // Comparing the dumped text also fixes the order of the members.
    InviteFields bare;
    bare.name = QStringLiteral("A");
    EXPECT_EQ(buildInvitePayload(bare).dump(), R"({"v":4,"n":"A","u":""})");

    const ordered_json full = buildInvitePayload(fullFields());
    EXPECT_THAT(keysOf(full),
                ::testing::ElementsAre("v", "n", "u", "lu", "ek", "xk", "ru", "mi", "wt"));

    // Leaving members out does not move the others, and the mailbox and token are written even
    // when the relay URL is missing.
    InviteFields some = fullFields();
    some.libraryUuid.reset();
    some.relayUrl.reset();
    EXPECT_THAT(keysOf(buildInvitePayload(some)),
                ::testing::ElementsAre("v", "n", "u", "ek", "xk", "mi", "wt"));
}

TEST(InvitePayload, LongLinksDecodeBackInBothAlphabetsWithoutPadding)
{
    // The relay values are dropped because a relay URL would take the link away from the hub base
    // used below.
    InviteFields lan = fullFields();
    lan.relayUrl.reset();
    lan.mailboxId.reset();
    lan.relayWriteToken.reset();
    const ordered_json payload = buildInvitePayload(lan);
    const QString link = encodeInviteLink(payload, QStringLiteral("https://hub.example.org"));
    ASSERT_TRUE(link.startsWith(QLatin1String("https://hub.example.org/invite?d=")));
    const QString d = link.mid(link.indexOf(QLatin1String("?d=")) + 3);
    EXPECT_FALSE(d.contains('=')) << "padding is removed";

    // Maps the URL alphabet back to the standard one, in which '+' and '/' stand where '-' and '_'
    // were.
    QString standard = d;
    standard.replace('-', '+').replace('_', '/');
    // The third form puts the padding back: a length of 10 leaves remainder 2 and needs two signs,
    // 11 needs one, 12 none. Unpadded base64 never leaves remainder 1, so two signs are enough to
    // cut from.
    for (const QString& form :
         {d, standard, d + QStringLiteral("==").left((4 - d.size() % 4) % 4)}) {
        const ordered_json decoded = decodePayload(form);
        // Decoding also normalises, so the result is compared with the long-key form, not with the
        // compact payload that went in.
        EXPECT_EQ(decoded, normalizeInvitePayload(payload)) << form.toStdString();
        EXPECT_EQ(decoded["name"], "Bibliothèque des Lilas");
    }

    // With a relay, the link sits on the relay whatever base the caller gives.
    EXPECT_TRUE(encodeInviteLink(buildInvitePayload(fullFields()), "https://hub.example.org")
                    .startsWith(QLatin1String("https://relay.example.org/invite?d=")));
}

TEST(InvitePayload, NormalisationGivesLongKeysToVersionFourOnly)
{
    // "extra" is a member without a short form, and "u" follows it here, unlike in the builder's
    // order.
    const ordered_json compact =
        ordered_json::parse(R"({"v":4,"n":"A","extra":{"x":1},"u":"","mi":"box-1"})");
    const ordered_json normalised = normalizeInvitePayload(compact);
    // Renaming happens in place: each member keeps the position it had in the input, and the
    // unknown one passes through with its value.
    EXPECT_THAT(keysOf(normalised),
                ::testing::ElementsAre("version", "name", "extra", "url", "mailbox_id"));
    EXPECT_EQ(normalised["extra"], compact["extra"]);

    // A lower version, a version given as text and no version at all each switch the renaming off,
    // so "n" stays "n" in the last two.
    const char* unchanged[] = {
        R"({"version":3,"name":"A","url":"http://10.0.0.2:8000"})",
        R"({"v":"4","n":"A"})",
        R"({"n":"A"})",
    };
    for (const char* text : unchanged) {
        const ordered_json payload = ordered_json::parse(text);
        EXPECT_EQ(normalizeInvitePayload(payload), payload) << text;
    }
    // The version may also come under its long name, and the number 4.0 counts as 4.
    EXPECT_EQ(normalizeInvitePayload(ordered_json::parse(R"({"version":4.0,"n":"A"})"))["name"],
              "A");
    // A member that lands on a key already written replaces its value in the first place.
    EXPECT_EQ(
        normalizeInvitePayload(ordered_json::parse(R"({"v":4,"name":"old","n":"new"})")).dump(),
        R"({"version":4,"name":"new"})");
}

TEST(InvitePayload, DecodingIsBoundedAndStrict)
{
    // Encodes the way invite links do, in the URL alphabet without padding, so a row is refused
    // for its content and not for its encoding.
    const auto d = [](const std::string& json) {
        return encoded(json, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // Twenty arrays inside the object, all closed again: the text is valid JSON, and its depth is
    // what has to be refused. The member holding them is not a known one, so unknown members are
    // bounded too.
    std::string deep = R"({"v":4,"n":"A","x":)";
    for (int i = 0; i < 20; ++i)
        deep += "[";
    for (int i = 0; i < 20; ++i)
        deep += "]";
    deep += "}";
    // In the first row 7014 bytes of JSON become 9352 characters of base64, so it is the encoded
    // text that exceeds 8192. The loopback row has no scheme, but neither has the address accepted
    // at the end of this test, so the host is what counts there.
    const struct
    {
        const char* name;
        QString d;
    } rows[] = {
        {"over 8 KiB", d(R"({"v":4,"n":")" + std::string(7000, 'a') + R"("})")},
        {"nested too deeply", d(deep)},
        {"a name of 101 characters", d(R"({"v":4,"n":")" + std::string(101, 'a') + R"("})")},
        {"a name with a control character", d("{\"v\":4,\"n\":\"A\\u0007B\"}")},
        {"a name that is no text", d(R"({"v":4,"n":12})")},
        {"a key that is no hex", d(R"({"v":4,"n":"A","ek":")" + std::string(64, 'z') + R"("})")},
        {"a short key", d(R"({"v":4,"n":"A","xk":"abcd"})")},
        {"a mailbox with a slash", d(R"({"v":4,"n":"A","mi":"../x"})")},
        {"a file address", d(R"({"v":4,"n":"A","u":"file:///etc/passwd"})")},
        {"user information", d(R"({"v":4,"n":"A","u":"http://me@10.0.0.2:8000"})")},
        {"a loopback address", d(R"({"v":4,"n":"A","u":"127.0.0.1:8000"})")},
        {"a link-local address", d(R"({"v":4,"n":"A","u":"http://169.254.3.3:8000"})")},
        {"a relay without scheme", d(R"x({"v":4,"n":"A","ru":"javascript:alert(1)"})x")},
        {"a token with blanks", d(R"({"v":4,"n":"A","wt":"a b"})")},
        {"an array", d("[1,2]")},
    };
    // A refused payload is reported by an exception, not by an empty result; callers have to catch
    // it.
    for (const auto& row : rows)
        EXPECT_THROW(decodePayload(row.d), std::runtime_error) << row.name;

    // The limits themselves pass; a name of 100 characters outside ASCII too.
    const QString hundred = QString(100, QChar(0x00E9));
    // The hundred letters take 200 bytes in UTF-8, so the limit on names counts characters, not
    // bytes.
    const ordered_json ok = decodePayload(d(R"({"v":4,"n":")" + hundred.toStdString() +
                                            R"(","u":"10.0.0.2:8000","mi":"abc-1","wt":"a+b/="})"));
    EXPECT_EQ(ok["name"], hundred.toStdString());
    // An address without a scheme is accepted and handed back as written; decoding adds nothing to
    // it.
    EXPECT_EQ(ok["url"], "10.0.0.2:8000");
}

TEST(InvitePayload, ScannedTextsAreReadInTheirThreeForms)
{
    const ordered_json payload = buildInvitePayload(fullFields());
    const QString longLink = encodeInviteLink(payload, "https://hub.example.org");
    // Used both as bare JSON and inside a long link, because the two are treated differently: the
    // bare JSON yields nothing, the link yields a payload without a name.
    const ordered_json nameless = ordered_json::parse(R"({"v":4,"u":"http://10.0.0.2:8000"})");
    // An expected name of "" means a payload came back without one, which is not the same as no
    // result. A short link gives no result either, but is handed to the callback.
    const struct
    {
        const char* name;
        QString raw;
        std::optional<std::string> expectedName; // none: nothing is returned
        bool shortLink;
    } rows[] = {
        {"compact JSON", QString::fromStdString(payload.dump()), "Bibliothèque des Lilas", false},
        {"long-key JSON", R"({"version":3,"name":"Old","url":"http://10.0.0.3:8000"})", "Old",
         false},
        {"JSON without a name", QString::fromStdString(nameless.dump()), std::nullopt, false},
        {"long link", longLink, "Bibliothèque des Lilas", false},
        {"long link without a name", "https://hub.example.org/invite?d=" + encodePayload(nameless),
         "", false},
        {"custom scheme", "vellumora://invite?d=" + encodePayload(payload),
         "Bibliothèque des Lilas", false},
        {"short link", "https://hub.example.org/i/Ab3dEf7h", std::nullopt, true},
        {"three segments", "https://hub.example.org/x/i/Ab3dEf7h", std::nullopt, false},
        {"an ISBN", "9782070612758", std::nullopt, false},
        {"a web address", "https://example.org/books", std::nullopt, false},
    };
    for (const auto& row : rows) {
        QStringList shortLinks;
        // The callback receives the scanned text unchanged; parseScannedInvite does not wait for a
        // short link to be resolved.
        const auto result =
            parseScannedInvite(row.raw, [&](const QString& raw) { shortLinks << raw; });
        EXPECT_EQ(result.has_value(), row.expectedName.has_value()) << row.name;
        // The default of value() turns a missing name into "", which the row of the long link
        // without a name expects.
        if (result && row.expectedName)
            EXPECT_EQ(result->value("name", std::string()), *row.expectedName) << row.name;
        // Checked for each row, so a text that merely resembles a short link, such as
        // /x/i/Ab3dEf7h with its extra segment, must not reach the callback.
        EXPECT_EQ(shortLinks, row.shortLink ? QStringList{row.raw} : QStringList()) << row.name;
    }
}

TEST(InvitePayload, ShortLinksRoundTripThroughTheHub)
{
    HubProgram hub;
    InviteFields lan = fullFields();
    // With a relay URL, the long link compared below would sit on the relay instead of this hub.
    // The mailbox and token stay in the payload and have to survive the round trip.
    lan.relayUrl.reset();
    const ordered_json payload = buildInvitePayload(lan);
    const QString link = awaitTask(createInviteLink(payload, hub.url()));
    ASSERT_TRUE(link.startsWith(hub.url() + "/i/")) << link.toStdString();
    EXPECT_LT(link.size(), encodeInviteLink(payload, hub.url()).size());

    const auto resolved = awaitTask(resolveShortInvite(link));
    ASSERT_TRUE(resolved.has_value());
    // The hub's page leads back to the same payload, in the normalised form that decoding gives.
    EXPECT_EQ(*resolved, normalizeInvitePayload(payload));

    // An unknown code ends in an empty result, not in an exception.
    EXPECT_EQ(awaitTask(resolveShortInvite(hub.url() + "/i/Missing1")), std::nullopt);
}

TEST(InvitePayload, AShortLinkThatCannotBeMadeFallsBackToTheLongLink)
{
    const ordered_json payload = buildInvitePayload(InviteFields{QStringLiteral("A")});
    {
        // The block ends this capture before the loop below starts its own.
        LogCapture log;
        // Nothing listens on this port, so the request fails without any HTTP answer. The link is
        // still made, and the failure is logged once.
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        EXPECT_EQ(awaitTask(createInviteLink(payload, closed)), encodeInviteLink(payload, closed));
        EXPECT_EQ(log.count("createInviteLink: hub unreachable, using long format: "), 1);
    }
    // Here the hub does answer, but not usably. A short link needs both status 201 and a web
    // address in "url": the first row has the address with the wrong status, the others the status
    // without the address.
    const struct
    {
        const char* name;
        int status;
        std::string body;
    } replies[] = {
        {"200 with a url", 200, R"({"url":"http://s.example/i/abc"})"},
        {"201 without a url", 201, R"({"code":"abc"})"},
        {"201 with an empty url", 201, R"({"url":""})"},
        {"201 with a script url", 201, R"x({"url":"javascript:alert(1)"})x"},
    };
    for (const auto& reply : replies) {
        // The handler refers to the current reply; the server is destroyed at the end of each
        // round, before the loop moves on.
        const auto server = pageServer([&](const httplib::Request&, httplib::Response& res) {
            res.status = reply.status;
            res.set_content(reply.body, "application/json");
        });
        LogCapture log;
        EXPECT_EQ(awaitTask(createInviteLink(payload, server->base())),
                  encodeInviteLink(payload, server->base()))
            << reply.name;
        // An unusable answer falls back without a log line, unlike the unreachable hub above.
        EXPECT_EQ(log.count("createInviteLink"), 0) << reply.name;
    }
}

TEST(InvitePayload, ShortLinkPagesAreSearchedInOrderAndBounded)
{
    // The two names differ so that the result shows which of a page's payloads was read.
    const ordered_json first = buildInvitePayload(InviteFields{QStringLiteral("First")});
    const ordered_json second = buildInvitePayload(InviteFields{QStringLiteral("Second")});
    const ordered_json nameless = ordered_json::parse(R"({"v":4,"u":""})");
    // In the first page the custom-scheme link comes earlier in the text, yet the payload in "var
    // data" wins: the order is that of the patterns, not of their positions. The last page starts
    // with a good payload followed by 307200 blanks, more than the 262144 bytes allowed, and gives
    // nothing, so an oversized page is not cut and searched.
    const struct
    {
        const char* name;
        std::string page;
        std::optional<std::string> expected;
    } pages[] = {
        {"both patterns",
         "<a href=\"vellumora://invite?d=" + encodePayload(second).toStdString() +
             "\"></a><script>var data = \"" + encodePayload(first).toStdString() + "\";</script>",
         "First"},
        {"custom scheme only", "vellumora://invite?d=" + encodePayload(second).toStdString(),
         "Second"},
        {"no name", "var data = \"" + encodePayload(nameless).toStdString() + "\"", std::nullopt},
        {"no payload", "<html>nothing here</html>", std::nullopt},
        {"over 256 KiB",
         "var data = \"" + encodePayload(first).toStdString() + "\"" + std::string(300 * 1024, ' '),
         std::nullopt},
    };
    for (const auto& page : pages) {
        // pageServer answers on any path, so the /i/abc requested below needs no route of its own.
        const auto server = pageServer([&](const httplib::Request&, httplib::Response& res) {
            res.set_content(page.page, "text/html");
        });
        const auto result = awaitTask(resolveShortInvite(server->base() + "/i/abc"));
        EXPECT_EQ(result.has_value(), page.expected.has_value()) << page.name;
        if (result && page.expected)
            EXPECT_EQ((*result)["name"], *page.expected) << page.name;
    }
    // A file address gives an empty result too, without an exception.
    EXPECT_EQ(awaitTask(resolveShortInvite("file:///etc/hostname")), std::nullopt);
}

TEST(InvitePayload, AnInviteOfThisLibraryIsRecognised)
{
    // The key is in upper case here and in lower case in the invite below, so the comparison of
    // keys must ignore case.
    const ordered_json own{{"ed25519_public_key", kKey.toUpper().toStdString()},
                           {"library_uuid", "lib-1"},
                           {"mailbox_id", "box-1"}};
    // Key and library id both differ from ours. The mailbox is left unset, and an unset member
    // must not count as a match.
    InviteFields other;
    other.ed25519PublicKey = kOtherKey;
    other.libraryUuid = QStringLiteral("lib-2");
    EXPECT_FALSE(isOwnInvite(other, own));
    // Each function makes a single member ours while the others stay foreign or unset: with our
    // key, for example, the library id is still lib-2. One match is therefore enough.
    for (const auto& adjust : std::vector<std::function<void(InviteFields&)>>{
             [](InviteFields& f) { f.ed25519PublicKey = kKey; },
             [](InviteFields& f) { f.libraryUuid = QStringLiteral("lib-1"); },
             [](InviteFields& f) { f.mailboxId = QStringLiteral("box-1"); }}) {
        // A new copy for each round, so that an earlier match does not carry over.
        InviteFields f = other;
        adjust(f);
        EXPECT_TRUE(isOwnInvite(f, own));
    }
    // With a null configuration there is nothing to compare against, so the answer is no and
    // nothing is thrown.
    EXPECT_FALSE(isOwnInvite(other, ordered_json()));
}
