#pragma once

#include "models/gamification/avatar_config.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vellumora {

// One choice of the avatar editor: the image service's own option id and its label.
struct AvatarOption
{
    QString id;
    QString label;
};

// The avatar editor's option lists, in the order the chips appear. Labels are held here, not in
// the translation files: French for the language code "fr" and English otherwise; the style
// list alone also speaks Spanish and German.
class AvatarOptions
{
public:
    static QList<AvatarOption> getAvatarStyles(const QString& language);
    static QList<AvatarOption> getMouthOptions(const QString& language);
    static QList<AvatarOption> getEyebrowStyles(const QString& language);
    static QList<AvatarOption> getHairStyles(const QString& language);
    static QList<AvatarOption> getFacialHairStyles(const QString& language);
    static QList<AvatarOption> getAccessoriesOptions(const QString& language);
    static QList<AvatarOption> getClothingOptions(const QString& language);
    static QList<AvatarOption> getRobotAccessory(const QString& language);
    static QList<AvatarOption> getRobotEyes(const QString& language);
    static QList<AvatarOption> getRobotMouths(const QString& language);

    // Colour ids: six lower-case hexadecimal digits.
    static const QStringList& getSkinColors();
    // For the hair and for the facial hair.
    static const QStringList& getHairColors();
    static const QStringList& getRobotColors();

    // The whole configuration a style chip applies, with `seed` kept; none for a style without
    // a preset ("initials").
    static std::optional<AvatarConfig> preset(const QString& style, const QString& seed);

    // A swatch's colour: six hexadecimal digits, else a palette name ("amber"), else grey.
    static QColor colorOf(const QString& id);
};

} // namespace vellumora
