/*
 * Reads, writes and copies avatar settings and turns them into the address of a picture. A config
 * comes from defaultConfig or fromJson, is changed only by building a new one with copyWith, and
 * leaves through toJson or toUrl. The image service's base address belongs to no config: it is one
 * value for the whole process, which setImageServiceBaseUrl replaces and toUrl reads on each call,
 * so existing configs follow a change at once. The mascot style bypasses the service and answers
 * an asset path.
 */
#include "models/gamification/avatar_config.h"

#include "utils/json/json_object_reader.h"
#include "utils/json/json_values.h"
#include "utils/service_address.h"

#include <QDebug>
#include <QList>
#include <QPair>
#include <QUrl>

namespace vellumora {
namespace {

// Built from the default address on first use. It is returned by reference so that the setter
// changes the same object the getter reads.
ServiceAddress& imageService()
{
    static ServiceAddress address(AvatarConfig::kDefaultImageServiceBaseUrl);
    return address;
}

// encodeURIComponent: letters, digits and - _ . ! ~ * ' ( ) stay, everything else (a blank too)
// is percent-encoded.
QString uriComponent(const QString& s)
{
    // The encoded form is plain ASCII, so reading it as Latin-1 loses nothing: "é" becomes
    // "%C3%A9" from its two UTF-8 bytes.
    return QString::fromLatin1(QUrl::toPercentEncoding(s, "!~*'()"));
}

// These styles are the application's own names for ready-made people; toUrl asks the service for
// "avataaars" in their place, while the config keeps the preset's name.
bool isPersonPreset(const QString& style)
{
    static const QStringList presets{QStringLiteral("man"),         QStringLiteral("woman"),
                                     QStringLiteral("boy"),         QStringLiteral("girl"),
                                     QStringLiteral("grandfather"), QStringLiteral("grandmother")};
    return presets.contains(style);
}

} // namespace

QString AvatarConfig::imageServiceBaseUrl()
{
    return imageService().get();
}

bool AvatarConfig::setImageServiceBaseUrl(const QString& baseUrl)
{
    // The editor's preview downloads from here: a file or another scheme is never fetched.
    const QUrl url(baseUrl);
    // QUrl lower-cases the scheme while parsing, so "HTTPS" is accepted too.
    const bool web =
        url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (!web || url.host().isEmpty()) {
        qDebug().noquote() << "AvatarConfig: refused image service address" << baseUrl;
        return false;
    }
    // The text as given is stored, not the parsed form; the QUrl above serves only the check.
    imageService().set(baseUrl);
    return true;
}

QColor AvatarConfig::mascotBackground() const
{
    const QString hex = f_.zorbelBackground.value_or(QString());
    bool ok = false;
    // The leading FF is the alpha byte, which makes the colour opaque: "FF0000" parses as
    // 0xFFFF0000, a solid red.
    const uint argb = (QStringLiteral("FF") + hex).toUInt(&ok, 16);
    // Parsing alone is not enough: "abc" gives the valid number 0xFFABC, and an unset background
    // leaves just "FF". The length test sends both to the mascot's own colour.
    if (!ok || hex.size() != 6)
        return QColor::fromRgba(kMascotBackground);
    return QColor::fromRgba(argb);
}

AvatarConfig AvatarConfig::defaultConfig()
{
    // Fields not named here take their defaults from Fields, which is where the eyes and eyebrows
    // get "default".
    return AvatarConfig(
        Fields{.style = QStringLiteral("initials"), .seed = QStringLiteral("vellumora")});
}

AvatarConfig AvatarConfig::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "avatar config");
    const QString fallback = QStringLiteral("default");
    // A stored config without a style becomes "avataaars", not the "initials" of defaultConfig.
    // Eyes and eyebrows always end up set, whereas the other optional settings stay unset when
    // missing, and toUrl treats the two cases differently.
    return AvatarConfig(Fields{
        .style = r.textOr("style", QStringLiteral("avataaars")),
        .hairStyle = r.optText("hairStyle"),
        .facialHair = r.optText("facialHair"),
        .facialHairColor = r.optText("facialHairColor"),
        .skinColor = r.optText("skinColor"),
        .hairColor = r.optText("hairColor"),
        .accessories = r.optText("accessories"),
        .clothing = r.optText("clothing"),
        .clothingColor = r.optText("clothingColor"),
        .mouth = r.optText("mouth"),
        .eyes = r.textOr("eyes", fallback),
        .eyebrows = r.textOr("eyebrows", fallback),
        .zorbelColor = r.optText("zorbelColor"),
        .zorbelBackground = r.optText("zorbelBackground"),
        .zorbelExpression = r.optText("zorbelExpression"),
        .seed = r.textOr("seed", fallback),
    });
}

Json AvatarConfig::toJson() const
{
    using json_values::of;
    // The object is an ordered one, so the keys are written in the order of these assignments,
    // which differs from that of Fields. Every field of Fields has a key here; a new one needs a
    // line here and in fromJson.
    Json out = Json::object();
    out["style"] = of(f_.style);
    out["hairStyle"] = of(f_.hairStyle);
    out["facialHair"] = of(f_.facialHair);
    out["facialHairColor"] = of(f_.facialHairColor);
    out["skinColor"] = of(f_.skinColor);
    out["hairColor"] = of(f_.hairColor);
    out["accessories"] = of(f_.accessories);
    out["clothing"] = of(f_.clothing);
    out["clothingColor"] = of(f_.clothingColor);
    out["zorbelColor"] = of(f_.zorbelColor);
    out["zorbelBackground"] = of(f_.zorbelBackground);
    out["zorbelExpression"] = of(f_.zorbelExpression);
    out["mouth"] = of(f_.mouth);
    out["eyes"] = of(f_.eyes);
    out["eyebrows"] = of(f_.eyebrows);
    out["seed"] = of(f_.seed);
    return out;
}

AvatarConfig AvatarConfig::copyWith(const Changes& c) const
{
    // Starting from a full copy is what carries over clothingColor and the three zorbel fields,
    // for which Changes has no member.
    Fields f = f_;
    const auto keep = [](std::optional<QString>& field, const std::optional<QString>& change) {
        if (change) {
            field = change;
        }
    };
    keep(f.accessories, c.accessories);
    keep(f.clothing, c.clothing);
    keep(f.eyebrows, c.eyebrows);
    keep(f.eyes, c.eyes);
    keep(f.facialHair, c.facialHair);
    keep(f.facialHairColor, c.facialHairColor);
    keep(f.hairColor, c.hairColor);
    keep(f.hairStyle, c.hairStyle);
    keep(f.mouth, c.mouth);
    keep(f.skinColor, c.skinColor);
    // Seed and style are plain texts in Fields, not optionals, so the helper above cannot take
    // them.
    if (c.seed) {
        f.seed = *c.seed;
    }
    if (c.style) {
        f.style = *c.style;
    }
    return AvatarConfig(std::move(f));
}

QString AvatarConfig::toUrl(int size) const
{
    if (isZorbel()) {
        return QString::fromLatin1(kMascotAsset);
    }
    // From here on the local style decides both the parameters and the path, so a preset such as
    // "man" takes the last branch below.
    const QString style = isPersonPreset(f_.style) ? QStringLiteral("avataaars") : f_.style;

    QList<QPair<QString, QString>> params;
    params.append({QStringLiteral("seed"), f_.seed});
    // Widened before doubling, so that a large size cannot overflow an int.
    params.append({QStringLiteral("size"), QString::number(qint64(size) * 2)});
    const auto addIf = [&params](const char* key, const std::optional<QString>& value) {
        if (value) {
            params.append({QString::fromLatin1(key), *value});
        }
    };
    const QString none = QStringLiteral("none");
    const QString zero = QStringLiteral("0");
    const QString hundred = QStringLiteral("100");

    // This style has its own parameter names: the hair style is sent as "top" and the skin colour
    // as "baseColor".
    if (style == QLatin1String("bottts")) {
        addIf("top", f_.hairStyle);
        addIf("baseColor", f_.skinColor);
        addIf("mouth", f_.mouth);
        addIf("eyes", f_.eyes);
    } else if (style == QLatin1String("initials")) {
        // The colour chosen for the mascot doubles as the background behind the initials; the
        // other settings are not sent.
        addIf("backgroundColor", f_.zorbelColor);
    } else {
        // Three cases: unset sends nothing and leaves the choice to the service, "none" sends a
        // probability of 0, and a named style is sent with 100 so that it is not left to chance.
        // Facial hair works the same way.
        if (f_.hairStyle) {
            if (*f_.hairStyle == none) {
                params.append({QStringLiteral("topProbability"), zero});
            } else {
                params.append({QStringLiteral("top"), *f_.hairStyle});
                params.append({QStringLiteral("topProbability"), hundred});
            }
        }
        if (f_.facialHair) {
            if (*f_.facialHair == none) {
                params.append({QStringLiteral("facialHairProbability"), zero});
            } else {
                params.append({QStringLiteral("facialHair"), *f_.facialHair});
                params.append({QStringLiteral("facialHairProbability"), hundred});
            }
        }
        addIf("facialHairColor", f_.facialHairColor);
        addIf("skinColor", f_.skinColor);
        addIf("hairColor", f_.hairColor);
        // Unlike hair, unset accessories count as "none": the probability of 0 is sent in both
        // cases.
        if (!f_.accessories || *f_.accessories == none) {
            params.append({QStringLiteral("accessoriesProbability"), zero});
        } else {
            params.append({QStringLiteral("accessories"), *f_.accessories});
            params.append({QStringLiteral("accessoriesProbability"), hundred});
        }
        addIf("clothing", f_.clothing);
        addIf("clothingColor", f_.clothingColor);
        addIf("mouth", f_.mouth);
        addIf("eyes", f_.eyes);
        addIf("eyebrows", f_.eyebrows);
    }

    // Parameters keep the order they were added in. For the style "man" with seed "a b", size 40
    // and the other fields at their defaults, the query is
    // seed=a%20b&size=80&accessoriesProbability=0&eyes=default&eyebrows=default.
    QString query;
    for (const auto& [key, value] : params) {
        if (!query.isEmpty()) {
            query += QLatin1Char('&');
        }
        query += uriComponent(key) + QLatin1Char('=') + uriComponent(value);
    }
    return imageServiceBaseUrl() + QStringLiteral("/7.x/") + style + QStringLiteral("/png?") +
           query;
}

} // namespace vellumora
