/*
 * Creates one style object for each text role and finds it by index or by name. The name table,
 * the TextRole enum and the getters' indices must all keep the same order, or a name would return
 * another role's style.
 */
#include "ui/theme/text/theme_text_roles.h"

namespace vellumora {

namespace {
const char* const kNames[kTextRoleCount] = {"displayLarge",   "displayMedium", "headlineLarge",
                                            "headlineMedium", "titleLarge",    "titleMedium",
                                            "titleSmall",     "bodyLarge",     "bodyMedium",
                                            "bodySmall",      "labelLarge",    "labelMedium"};
} // namespace

ThemeTextRoles::ThemeTextRoles(QObject* parent) : QObject(parent)
{
    for (auto& role : roles_)
        role = new ThemeTextStyle(this);
}

// A linear search for an exact, case-sensitive match.
ThemeTextStyle* ThemeTextRoles::role(const QString& name) const
{
    for (int i = 0; i < kTextRoleCount; ++i) {
        if (name == QLatin1String(kNames[i]))
            return roles_[i];
    }
    return nullptr;
}

const char* ThemeTextRoles::name(TextRole role)
{
    return kNames[static_cast<int>(role)];
}

} // namespace vellumora
