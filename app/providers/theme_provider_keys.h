/*
 * Holds the names under which settings are kept in the preference store, so that the code that
 * writes a value and the code that reads it share one spelling. Changing one of these strings
 * orphans the values already saved under the old one. The list helper sits beside them for
 * settings that hold several tags.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace vellumora::settings_keys {

// Preference keys whose name differs from the property or that several steps share.
inline const QString kBannerColor = QStringLiteral("bannerColor");
inline const QString kIsSetupComplete = QStringLiteral("isSetupComplete");
inline const QString kThemeStyle = QStringLiteral("themeStyle");
inline const QString kTextScaleFactor = QStringLiteral("textScaleFactor");
inline const QString kLanguageCode = QStringLiteral("languageCode");
inline const QString kUserLanguages = QStringLiteral("userLanguages");
inline const QString kCurrency = QStringLiteral("currency");
inline const QString kCountry = QStringLiteral("country");
inline const QString kCommerceEnabled = QStringLiteral("commerceEnabled");
inline const QString kProfileType = QStringLiteral("profileType");
inline const QString kPeerCoverCacheCapMb = QStringLiteral("peerCoverCacheCapMb");
inline const QString kAvatarConfig = QStringLiteral("avatarConfig");
inline const QString kLibraryTag = QStringLiteral("libraryTag");
inline const QString kLibraryNameCustomized = QStringLiteral("libraryNameCustomized");
inline const QString kLibraryName = QStringLiteral("libraryName");

// The list without its repeated entries, in first-seen order.
inline QStringList withoutDuplicates(const QStringList& tags)
{
    QStringList unique;
    for (const QString& tag : tags) {
        // The comparison is exact, case included: fr, en, fr gives fr, en, while en and EN both
        // stay. An empty input gives an empty list.
        if (!unique.contains(tag))
            unique.append(tag);
    }
    return unique;
}

} // namespace vellumora::settings_keys
