/*
 * Supplies the avatar editor's choices: ids with labels, lists of colour ids, a starting
 * configuration for a style and the colour behind an id. The option getters share one path, in
 * which a static table goes through labelled to get the label for the language. The ids are what
 * the configuration holds, and sectionsFor and preset name some of them literally, so an id
 * changed here has to change there as well.
 */
#include "ui/gamification/avatar/avatar_options.h"

#include <QHash>

namespace vellumora {
namespace {

// An option with its French and English labels, and for the styles also Spanish and German.
struct Labelled
{
    // Plain ASCII, hence the Latin-1 conversion in labelled; the labels have accents and are read
    // as UTF-8.
    const char* id;
    const char* fr;
    const char* en;
    // Null where a table has no translation; labelled then uses the English label.
    const char* es = nullptr;
    const char* de = nullptr;
};

template <std::size_t N>
QList<AvatarOption> labelled(const Labelled (&table)[N], const QString& language)
{
    QList<AvatarOption> out;
    out.reserve(int(N));
    for (const Labelled& row : table) {
        // English is the fallback for an unknown language and for a missing translation: "es"
        // gives "Hombre" for "man" but "Smile" for "twinkle". The code must match exactly, so
        // "fr-CA" would give English.
        const char* label = row.en;
        if (language == QLatin1String("fr"))
            label = row.fr;
        else if (language == QLatin1String("es") && row.es)
            label = row.es;
        else if (language == QLatin1String("de") && row.de)
            label = row.de;
        out.append({QString::fromLatin1(row.id), QString::fromUtf8(label)});
    }
    return out;
}

} // namespace

// clang-format off
QList<AvatarOption> AvatarOptions::getAvatarStyles(const QString& language)
{
    // "initials" belongs to no family: it has no preset and no sections beyond the style list. The
    // other ids must match those that preset knows.
    static const Labelled table[] = {
        {"initials", "Initiales (Neutre)", "Initials (Neutral)", "Iniciales (Neutro)",
         "Initialen (Neutral)"},
        {"man", "Homme", "Man", "Hombre", "Mann"},
        {"woman", "Femme", "Woman", "Mujer", "Frau"},
        {"boy", "Garçon", "Boy", "Niño", "Junge"},
        {"girl", "Fille", "Girl", "Niña", "Mädchen"},
        {"grandfather", "Grand-père", "Grandfather", "Abuelo", "Großvater"},
        {"grandmother", "Grand-mère", "Grandmother", "Abuela", "Großmutter"},
        {"bottts", "Robot", "Robot", "Robot", "Roboter"},
    };
    return labelled(table, language);
}

QList<AvatarOption> AvatarOptions::getMouthOptions(const QString& language)
{
    // "smile" is what the people presets set and what the editor shows for an unset mouth, so it
    // has to stay in this list.
    static const Labelled table[] = {
        {"twinkle", "Sourire", "Smile"},
        {"smile", "Sourire léger", "Slight Smile"},
        {"default", "Neutre", "Neutral"},
        {"tongue", "Tirer la langue", "Tongue Out"},
        {"grimace", "Grimace", "Grimace"},
        {"serious", "Sérieux", "Serious"},
    };
    return labelled(table, language);
}

QList<AvatarOption> AvatarOptions::getEyebrowStyles(const QString& language)
{
    // "default" is an ordinary id here, set by the people presets and shown for an unset field.
    static const Labelled table[] = {
        {"default", "Naturel", "Natural"},
        {"defaultNatural", "Naturel (Doux)", "Natural (Soft)"},
        {"upDown", "Expressif", "Expressive"},
        {"upDownNatural", "Expressif (Naturel)", "Expressive (Natural)"},
        {"flatNatural", "Plat / Calme", "Flat / Calm"},
        {"raisedExcited", "Joyeux / Surpris", "Happy / Surprised"},
        {"raisedExcitedNatural", "Joyeux (Naturel)", "Happy (Natural)"},
        {"sadConcerned", "Triste / Inquiet", "Sad / Concerned"},
        {"sadConcernedNatural", "Triste (Naturel)", "Sad (Natural)"},
        {"angry", "Fâché", "Angry"},
        {"angryNatural", "Fâché (Naturel)", "Angry (Natural)"},
    };
    return labelled(table, language);
}

// "none" is a choice of its own, used by the grandfather preset; an unset hair style is shown as
// "shortFlat" instead.
QList<AvatarOption> AvatarOptions::getHairStyles(const QString& language)
{
    // The first winter hat is "winterHat1", without the zero of the three that follow.
    static const Labelled table[] = {
        {"none", "Chauve", "Bald"},
        {"shortFlat", "Courts", "Short"},
        {"shortCurly", "Courts bouclés", "Short Curly"},
        {"longButNotTooLong", "Longs", "Long"},
        {"bun", "Chignon", "Bun"},
        {"hijab", "Hijab", "Hijab"},
        {"turban", "Turban", "Turban"},
        {"winterHat1", "Bonnet (Pois)", "Winter Hat (Dots)"},
        {"winterHat02", "Bonnet", "Winter Hat"},
        {"winterHat03", "Bonnet (Rayures)", "Winter Hat (Stripes)"},
        {"winterHat04", "Bonnet (Rouge)", "Winter Hat (Red)"},
        {"hat", "Chapeau", "Hat"},
    };
    return labelled(table, language);
}

QList<AvatarOption> AvatarOptions::getFacialHairStyles(const QString& language)
{
    // "none" also hides the facial hair colour section in the editor.
    static const Labelled table[] = {
        {"none", "Rasé", "Shaved"},
        {"moustacheFancy", "Moustache", "Moustache"},
        {"beardLight", "Barbe légère", "Light Beard"},
        {"beardMedium", "Barbe moyenne", "Medium Beard"},
        {"beardMajestic", "Barbe complète", "Full Beard"},
    };
    return labelled(table, language);
}

QList<AvatarOption> AvatarOptions::getAccessoriesOptions(const QString& language)
{
    // "none" is shown for an unset field, which is how the presets from "man" to "girl" leave it.
    static const Labelled table[] = {
        {"none", "Aucun", "None"},
        {"prescription01", "Lunettes", "Glasses"},
        {"prescription02", "Lunettes rondes", "Round Glasses"},
        {"round", "Lunettes style", "Stylish Glasses"},
        {"sunglasses", "Lunettes de soleil", "Sunglasses"},
        {"wayfarers", "Lunettes larges", "Wayfarers"},
    };
    return labelled(table, language);
}

QList<AvatarOption> AvatarOptions::getClothingOptions(const QString& language)
{
    // Each of these ids is used by a people preset; removing one would leave that preset with no
    // chip selected.
    static const Labelled table[] = {
        {"hoodie", "Sweat à capuche", "Hoodie"},
        {"shirtCrewNeck", "Chemise", "Shirt"},
        {"overall", "Salopette", "Overalls"},
        {"blazerAndShirt", "Veste", "Blazer"},
    };
    return labelled(table, language);
}

QList<AvatarOption> AvatarOptions::getRobotAccessory(const QString& language)
{
    // These ids go into the hairStyle field, which people use for hair. The two lists share no id,
    // so a value from the other family would select no chip.
    static const Labelled table[] = {
        {"antenna", "Antenne", "Antenna"},
        {"antennaCrooked", "Antenne tordue", "Crooked Antenna"},
        {"bulb01", "Ampoule", "Bulb"},
        {"glowingBulb01", "Ampoule allumée", "Glowing Bulb"},
        {"horns", "Cornes", "Horns"},
        {"lights", "Lumières", "Lights"},
        {"pyramid", "Pyramide", "Pyramid"},
        {"radar", "Radar", "Radar"},
    };
    return labelled(table, language);
}

QList<AvatarOption> AvatarOptions::getRobotEyes(const QString& language)
{
    // "eva" is what the editor selects after the robot preset, which leaves the eyes unset.
    static const Labelled table[] = {
        {"eva", "Eva", "Eva"},
        {"frame1", "Ecran 1", "Screen 1"},
        {"frame2", "Ecran 2", "Screen 2"},
        {"glow", "Lueur", "Glow"},
        {"happy", "Joyeux", "Happy"},
        {"hearts", "Coeurs", "Hearts"},
        {"round", "Ronds", "Round"},
        {"sensor", "Capteur", "Sensor"},
        {"shade01", "Lunettes de soleil", "Sunglass"},
    };
    return labelled(table, language);
}

QList<AvatarOption> AvatarOptions::getRobotMouths(const QString& language)
{
    // None of these ids is a people mouth, though both kinds live in the mouth field: "smile01"
    // here, "smile" there.
    static const Labelled table[] = {
        {"bite", "Morsure", "Bite"},
        {"diagram", "Graphique", "Diagram"},
        {"grill01", "Grille 1", "Grill 1"},
        {"grill02", "Grille 2", "Grill 2"},
        {"smile01", "Sourire 1", "Smile 1"},
        {"smile02", "Sourire 2", "Smile 2"},
        {"square01", "Carré 1", "Square 1"},
        {"square02", "Carré 2", "Square 2"},
    };
    return labelled(table, language);
}

const QStringList& AvatarOptions::getSkinColors()
{
    // Each id is six bare hex digits, which colorOf turns into the colour. The first is the skin
    // of the people presets and the one shown for an unset field.
    static const QStringList colors{"ffdbb4", "d08b5b", "ae5d29", "f4c2be", "614335"};
    return colors;
}

const QStringList& AvatarOptions::getHairColors()
{
    // Serves both hair and facial hair; the first id is shown when either colour is unset.
    static const QStringList colors{"000000", "3e2723", "795548", "a0522d",
                                    "e6cea8", "9e9e9e", "ffffff"};
    return colors;
}

const QStringList& AvatarOptions::getRobotColors()
{
    // The same nineteen colours in the same order as the names in colorOf. A configuration that
    // holds the name "grey" selects no swatch, since the id here is "9e9e9e".
    static const QStringList colors{"ffc107", "2196f3", "607d8b", "795548", "00bcd4",
                                    "ff5722", "673ab7", "4caf50", "9e9e9e", "3f51b5",
                                    "03a9f4", "8bc34a", "cddc39", "ff9800", "e91e63",
                                    "9c27b0", "f44336", "009688", "ffeb3b"};
    return colors;
}

std::optional<AvatarConfig> AvatarOptions::preset(const QString& style, const QString& seed)
{
    struct Row
    {
        const char* style;
        const char* hairStyle;
        const char* facialHair;
        const char* hairColor;
        const char* accessories;
        const char* clothing;
    };
    // "curvy" and "e8e1e1" are not in the editor's lists: after those presets no hair chip or
    // hair colour swatch is selected.
    static const Row people[] = {
        {"man", "shortFlat", "none", nullptr, nullptr, "hoodie"},
        {"woman", "longButNotTooLong", "none", nullptr, nullptr, "shirtCrewNeck"},
        {"boy", "shortCurly", "none", nullptr, nullptr, "hoodie"},
        {"girl", "curvy", "none", nullptr, nullptr, "overall"},
        {"grandfather", "none", "beardMajestic", "e8e1e1", "prescription01", "blazerAndShirt"},
        {"grandmother", "bun", "none", "e8e1e1", "prescription01", "blazerAndShirt"},
    };
    // clang-format on
    const auto text = [](const char* s) {
        // Null becomes a missing value, for which the editor shows its own default: an unset hair
        // colour appears as "000000".
        return s ? std::optional<QString>(QString::fromLatin1(s)) : std::nullopt;
    };
    // Of the earlier look only the seed carries over to a robot.
    if (style == QLatin1String("bottts")) {
        return AvatarConfig(AvatarConfig::Fields{
            .style = style, .eyes = std::nullopt, .eyebrows = std::nullopt, .seed = seed});
    }
    for (const Row& row : people) {
        if (style != QLatin1String(row.style))
            continue;
        return AvatarConfig(AvatarConfig::Fields{
            .style = style,
            .hairStyle = text(row.hairStyle),
            .facialHair = text(row.facialHair),
            .skinColor = QStringLiteral("ffdbb4"),
            .hairColor = text(row.hairColor),
            .accessories = text(row.accessories),
            .clothing = text(row.clothing),
            .mouth = QStringLiteral("smile"),
            .eyes = QStringLiteral("default"),
            .eyebrows = QStringLiteral("default"),
            .seed = seed,
        });
    }
    // Reached for "initials" and "nonBinary", among others; the controller then changes the style
    // alone.
    return std::nullopt;
}

QColor AvatarOptions::colorOf(const QString& id)
{
    bool ok = false;
    // The prefix makes the colour opaque: "ffdbb4" is parsed as FFffdbb4, which is 0xFFFFDBB4.
    const uint argb = (QStringLiteral("FF") + id).toUInt(&ok, 16);
    // The length test keeps short ids out: "abc" would parse too, as 0xFFABC. Six-letter names
    // such as "orange" fail the parse and go on to the palette.
    if (id.size() == 6 && ok)
        return QColor::fromRgba(argb);
    static const QHash<QString, QRgb> palette{
        {"amber", 0xFFFFC107},      {"blue", 0xFF2196F3},      {"blueGrey", 0xFF607D8B},
        {"brown", 0xFF795548},      {"cyan", 0xFF00BCD4},      {"deepOrange", 0xFFFF5722},
        {"deepPurple", 0xFF673AB7}, {"green", 0xFF4CAF50},     {"grey", 0xFF9E9E9E},
        {"indigo", 0xFF3F51B5},     {"lightBlue", 0xFF03A9F4}, {"lightGreen", 0xFF8BC34A},
        {"lime", 0xFFCDDC39},       {"orange", 0xFFFF9800},    {"pink", 0xFFE91E63},
        {"purple", 0xFF9C27B0},     {"red", 0xFFF44336},       {"teal", 0xFF009688},
        {"yellow", 0xFFFFEB3B},
    };
    // An unknown id, the empty one included, gives grey rather than an invalid colour.
    return QColor::fromRgba(palette.value(id, 0xFF9E9E9E));
}

} // namespace vellumora
