#pragma once

#include <QColor>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace vellumora {

// The user's avatar settings: option ids of the avatar image service's styles (colours as six
// hexadecimal digits without "#"), or the style "zorbel" for the application's own mascot picture.
// Immutable.
class AvatarConfig
{
public:
    struct Fields
    {
        QString style;
        std::optional<QString> hairStyle;
        std::optional<QString> facialHair;
        std::optional<QString> facialHairColor;
        std::optional<QString> skinColor;
        std::optional<QString> hairColor;
        std::optional<QString> accessories;
        std::optional<QString> clothing;
        std::optional<QString> clothingColor;
        std::optional<QString> mouth;
        std::optional<QString> eyes = QStringLiteral("default");
        std::optional<QString> eyebrows = QStringLiteral("default");
        std::optional<QString> zorbelColor;
        std::optional<QString> zorbelBackground;
        std::optional<QString> zorbelExpression;
        QString seed;
    };

    // The values copyWith may replace; an unset value keeps the old one.
    struct Changes
    {
        std::optional<QString> accessories;
        std::optional<QString> clothing;
        std::optional<QString> eyebrows;
        std::optional<QString> eyes;
        std::optional<QString> facialHair;
        std::optional<QString> facialHairColor;
        std::optional<QString> hairColor;
        std::optional<QString> hairStyle;
        std::optional<QString> mouth;
        std::optional<QString> seed;
        std::optional<QString> skinColor;
        std::optional<QString> style;
    };

    explicit AvatarConfig(Fields fields) : f_(std::move(fields)) {}

    // Style "initials", eyes and eyebrows "default", seed "vellumora".
    static AvatarConfig defaultConfig();

    // Missing or null: style "avataaars", eyes, eyebrows and seed "default". Throws
    // JsonTypeError on a non-text.
    static AvatarConfig fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    const Fields& fields() const { return f_; }
    const QString& style() const { return f_.style; }
    const std::optional<QString>& hairStyle() const { return f_.hairStyle; }
    const std::optional<QString>& facialHair() const { return f_.facialHair; }
    const std::optional<QString>& facialHairColor() const { return f_.facialHairColor; }
    const std::optional<QString>& skinColor() const { return f_.skinColor; }
    const std::optional<QString>& hairColor() const { return f_.hairColor; }
    const std::optional<QString>& accessories() const { return f_.accessories; }
    const std::optional<QString>& clothing() const { return f_.clothing; }
    const std::optional<QString>& clothingColor() const { return f_.clothingColor; }
    const std::optional<QString>& mouth() const { return f_.mouth; }
    const std::optional<QString>& eyes() const { return f_.eyes; }
    const std::optional<QString>& eyebrows() const { return f_.eyebrows; }
    const std::optional<QString>& zorbelColor() const { return f_.zorbelColor; }
    const std::optional<QString>& zorbelBackground() const { return f_.zorbelBackground; }
    const std::optional<QString>& zorbelExpression() const { return f_.zorbelExpression; }
    const QString& seed() const { return f_.seed; }

    bool isZorbel() const { return f_.style == QLatin1String("zorbel"); }
    // The disc behind the mascot: `zorbelBackground` as six hexadecimal digits, else the
    // mascot's own amber.
    QColor mascotBackground() const;

    // The colours and the mascot's settings always stay; nothing can be cleared this way.
    AvatarConfig copyWith(const Changes& changes) const;

    // The image address for a display size in logical pixels (the image is asked at twice that
    // size), or the mascot's asset path for the style "zorbel".
    QString toUrl(int size) const;

    // The avatar image service (a setting; trailing slashes are dropped). Only an http or https
    // address with a host is taken; false (the address stays) for anything else.
    static QString imageServiceBaseUrl();
    static bool setImageServiceBaseUrl(const QString& baseUrl);
    static constexpr const char* kDefaultImageServiceBaseUrl = "https://api.dicebear.com";
    static constexpr const char* kMascotAsset = "assets/zorbel_mascot.jpg";
    static constexpr QRgb kMascotBackground = 0xFFFBBF24;

private:
    Fields f_;
};

} // namespace vellumora
