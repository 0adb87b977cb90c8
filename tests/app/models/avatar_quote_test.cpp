/*
 * Checks how an avatar configuration becomes an image address and how it and a quote travel
 * through JSON, with no request sent. Addresses are compared as whole strings, so the order of the
 * parameters, their escaping and the doubling of the size are all fixed here. The image service
 * address is shared static state: one test changes it and must put it back, because the others
 * expect the default. JSON tests start from an empty object to see the defaults, then use a full
 * one for the round trip. A quote's expiry is judged against the real clock.
 */
#include "models/gamification/avatar_config.h"
#include "models/quote.h"

#include "utils/json/json_errors.h"

#include "json_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vellumora;
using Json = nlohmann::ordered_json;
using vellumora::test::keysOf;
using vellumora::test::withoutTimes;

namespace {

// Expected start of the addresses as long as the image service setting has its default value.
const QString kBase = QStringLiteral("https://api.dicebear.com");

TEST(AvatarConfig, PersonPresetUsesTheAvataaarsStyle)
{
    // Designated initialisers must follow the order in which Fields declares its members, and
    // members left out keep their defaults. That is why the address below ends in eyes and
    // eyebrows, which are not set here.
    const AvatarConfig man(AvatarConfig::Fields{.style = "man",
                                                .hairStyle = "shortFlat",
                                                .skinColor = "ffdbb4",
                                                .accessories = "none",
                                                .clothing = "hoodie",
                                                .mouth = "smile",
                                                .seed = "man"});
    // The requested 40 becomes size=80. The style "man" selects the avataaars path, a chosen hair
    // style sets topProbability to 100, and accessories of "none" turn into a probability of 0
    // with no accessories parameter.
    EXPECT_EQ(man.toUrl(40),
              kBase + "/7.x/avataaars/png?seed=man&size=80&top=shortFlat&topProbability=100"
                      "&skinColor=ffdbb4&accessoriesProbability=0&clothing=hoodie&mouth=smile"
                      "&eyes=default&eyebrows=default");
}

TEST(AvatarConfig, StyleSpecificParameters)
{
    const struct
    {
        // The same field can end up under another parameter name: skinColor is sent as baseColor
        // for bottts, and zorbelColor as backgroundColor for initials, which also gets no eyes
        // despite their default. Setting eyes and eyebrows to no value removes both parameters
        // from an avataaars address.
        AvatarConfig::Fields fields;
        // Seeds are percent-encoded as UTF-8: a space gives %20, "&" gives %26, "=" gives %3D and
        // "é" gives %C3%A9, while the characters !*'()~ stay as they are.
        QString expected;
    } cases[] = {
        {{.style = "bottts", .hairStyle = "antenna", .skinColor = "00ff00", .seed = "b"},
         kBase + "/7.x/bottts/png?seed=b&size=64&top=antenna&baseColor=00ff00&eyes=default"},
        {{.style = "initials", .zorbelColor = "aabbcc", .seed = "Jo Lee"},
         kBase + "/7.x/initials/png?seed=Jo%20Lee&size=64&backgroundColor=aabbcc"},
        {{.style = "avataaars",
          .hairStyle = "none",
          .facialHair = "beardLight",
          .facialHairColor = "2c1b18",
          .accessories = "round",
          .eyes = std::nullopt,
          .eyebrows = std::nullopt,
          .seed = "a&b=c!*'()~"},
         kBase + "/7.x/avataaars/png?seed=a%26b%3Dc!*'()~&size=64&topProbability=0"
                 "&facialHair=beardLight&facialHairProbability=100&facialHairColor=2c1b18"
                 "&accessories=round&accessoriesProbability=100"},
        {{.style = "lorelei", .facialHair = "none", .seed = "é"},
         kBase + "/7.x/lorelei/png?seed=%C3%A9&size=64&facialHairProbability=0"
                 "&accessoriesProbability=0&eyes=default&eyebrows=default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.style.toStdString());
        EXPECT_EQ(AvatarConfig(c.fields).toUrl(32), c.expected);
    }
}

TEST(AvatarConfig, MascotIsAnAssetAtEverySize)
{
    const AvatarConfig zorbel(AvatarConfig::Fields{.style = "zorbel", .seed = "s"});
    EXPECT_TRUE(zorbel.isZorbel());
    // Neither the size nor the seed leaves a trace in the path, as there is no service to pass
    // them to.
    EXPECT_EQ(zorbel.toUrl(24), "assets/zorbel_mascot.jpg");
    EXPECT_EQ(zorbel.toUrl(400), "assets/zorbel_mascot.jpg");
}

TEST(AvatarConfig, ImageServiceAddressIsASetting)
{
    // The slash at the end must not be doubled when the path is appended.
    AvatarConfig::setImageServiceBaseUrl(QStringLiteral("http://127.0.0.1:1/"));
    const QString url = AvatarConfig::defaultConfig().toUrl(10);
    // Restored before the check and not after it, so the static setting is back to its default
    // whatever the comparison says.
    AvatarConfig::setImageServiceBaseUrl(
        QString::fromLatin1(AvatarConfig::kDefaultImageServiceBaseUrl));
    EXPECT_EQ(url, "http://127.0.0.1:1/7.x/initials/png?seed=vellumora&size=20");
}

TEST(AvatarConfig, JsonDefaultsOrderAndRoundTrip)
{
    // An empty object stands for stored data without any of the keys: some fields then take a
    // default, while others such as the hair style stay unset.
    const AvatarConfig empty = AvatarConfig::fromJson(Json::object());
    EXPECT_EQ(empty.style(), "avataaars");
    EXPECT_EQ(empty.eyes(), QStringLiteral("default"));
    EXPECT_EQ(empty.eyebrows(), QStringLiteral("default"));
    EXPECT_EQ(empty.seed(), "default");
    EXPECT_FALSE(empty.hairStyle());

    const Json j = empty.toJson();
    // ordered_json keeps the order of insertion, so this fixes both the set of 16 keys and their
    // sequence. Unset fields are written as null and not left out.
    EXPECT_EQ(keysOf(j),
              (std::vector<std::string>{"style", "hairStyle", "facialHair", "facialHairColor",
                                        "skinColor", "hairColor", "accessories", "clothing",
                                        "clothingColor", "zorbelColor", "zorbelBackground",
                                        "zorbelExpression", "mouth", "eyes", "eyebrows", "seed"}));
    EXPECT_TRUE(j["mouth"].is_null());

    // Every key gets a value of its own, such as "style-v" or "seed-v", so two fields swapped on
    // reading or writing would break the round trip.
    Json full = j;
    for (auto it = full.begin(); it != full.end(); ++it) {
        it.value() = it.key() + "-v";
    }
    EXPECT_EQ(AvatarConfig::fromJson(full).toJson(), full);
    // A value of the wrong type raises; it does not fall back to the default that an absent key
    // gets.
    EXPECT_THROW(AvatarConfig::fromJson(Json::parse(R"({"eyes":1})")), JsonTypeError);
}

TEST(AvatarConfig, DefaultConfigAndCopyWith)
{
    const AvatarConfig d = AvatarConfig::defaultConfig();
    EXPECT_EQ(d.style(), "initials");
    EXPECT_EQ(d.seed(), "vellumora");
    EXPECT_EQ(d.eyes(), QStringLiteral("default"));

    const AvatarConfig base(AvatarConfig::Fields{.style = "avataaars",
                                                 .hairStyle = "long",
                                                 .clothingColor = "111111",
                                                 .zorbelColor = "222222",
                                                 .seed = "s"});
    // No value means "keep", so copyWith cannot clear a field: passing none for the hair style
    // leaves "long".
    const AvatarConfig changed =
        base.copyWith({.eyes = "happy", .hairStyle = std::nullopt, .style = std::nullopt});
    EXPECT_EQ(changed.style(), "avataaars"); // none keeps the old value
    EXPECT_EQ(changed.hairStyle(), QStringLiteral("long"));
    EXPECT_EQ(changed.eyes(), QStringLiteral("happy"));
    EXPECT_EQ(changed.clothingColor(), QStringLiteral("111111"));
    EXPECT_EQ(changed.zorbelColor(), QStringLiteral("222222"));
    // The kept hair style reappears as top=long under the new style. No skin colour was set, so
    // the address has no baseColor.
    EXPECT_EQ(base.copyWith({.seed = "t", .style = "bottts"}).toUrl(1),
              kBase + "/7.x/bottts/png?seed=t&size=2&top=long&eyes=default");
}

TEST(Quote, DefaultsAndRoundTrip)
{
    const Quote empty = Quote::fromJson(Json::object());
    EXPECT_EQ(empty.text(), "");
    EXPECT_EQ(empty.author(), "Unknown");
    EXPECT_EQ(empty.source(), "");
    // Without a caching time a quote counts as expired.
    EXPECT_TRUE(empty.isExpired());

    const Json full = Json::parse(R"({"text":"To be","author":"W.S.","source":"Hamlet",
        "coverUrl":"https://c","locale":"en","cachedAt":"2024-05-01T10:00:00.000Z"})");
    // The caching time must come back with its milliseconds and the final Z, since the texts are
    // compared as they are.
    EXPECT_EQ(Quote::fromJson(full).toJson(), full);
    EXPECT_TRUE(Quote::fromJson(Json::object()).toJson()["cachedAt"].is_null());
    // Text that is no date is read as no caching time, whereas a number in the same place raises.
    EXPECT_FALSE(Quote::fromJson(Json::parse(R"({"cachedAt":"soon"})")).cachedAt());
    EXPECT_THROW(Quote::fromJson(Json::parse(R"({"cachedAt":5})")), JsonTypeError);
}

TEST(Quote, ExpiresAfterTwentyFourWholeHours)
{
    // Taken before isExpired() reads the clock itself, so the age seen there is never below the
    // one in the table. The "24h ago" rows therefore cannot fall short, and "23h59 ago" leaves a
    // minute for the test to run.
    const QDateTime now = QDateTime::currentDateTime();
    const struct
    {
        const char* label;
        // No value means the quote was never cached. The UTC row holds the same instant as the
        // local one and must give the same answer.
        std::optional<QDateTime> cachedAt;
        bool expired;
    } cases[] = {
        {"23h59 ago", now.addSecs(-(23 * 3600 + 59 * 60)), false},
        {"24h ago", now.addSecs(-24 * 3600), true},
        {"24h ago in UTC", now.toUTC().addSecs(-24 * 3600), true},
        {"in the future", now.addSecs(3600), false},
        {"never", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Quote(Quote::Fields{.cachedAt = c.cachedAt}).isExpired(), c.expired);
    }
}

} // namespace
