/*
 * Gives QML one fixed style object per text role, each reachable as a property, by enum or by
 * name. The constructor creates the objects as children, and Theme::refresh() later fills them
 * through ThemeTextStyle::set(). Since the pointers do not change after construction, the
 * properties can be CONSTANT, and updates reach bindings through each style's own signal.
 */
#pragma once

#include "ui/theme/text/theme_text_style.h"
#include "ui/theme/theme_values.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace vellumora {

// The twelve text roles of the active theme (`Theme.text.titleLarge.font`); each role keeps its
// identity across theme changes, so bindings follow it in place.
class ThemeTextRoles : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(vellumora::ThemeTextStyle* displayLarge READ displayLarge CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* displayMedium READ displayMedium CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* headlineLarge READ headlineLarge CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* headlineMedium READ headlineMedium CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* titleSmall READ titleSmall CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* labelLarge READ labelLarge CONSTANT)
    Q_PROPERTY(vellumora::ThemeTextStyle* labelMedium READ labelMedium CONSTANT)

public:
    explicit ThemeTextRoles(QObject* parent = nullptr);

    // The literal indices in these getters are positions in TextRole; a role added or moved in the
    // enum means renumbering them along with the name table.
    ThemeTextStyle* displayLarge() const { return roles_[0]; }
    ThemeTextStyle* displayMedium() const { return roles_[1]; }
    ThemeTextStyle* headlineLarge() const { return roles_[2]; }
    ThemeTextStyle* headlineMedium() const { return roles_[3]; }
    ThemeTextStyle* titleLarge() const { return roles_[4]; }
    ThemeTextStyle* titleMedium() const { return roles_[5]; }
    ThemeTextStyle* titleSmall() const { return roles_[6]; }
    ThemeTextStyle* bodyLarge() const { return roles_[7]; }
    ThemeTextStyle* bodyMedium() const { return roles_[8]; }
    ThemeTextStyle* bodySmall() const { return roles_[9]; }
    ThemeTextStyle* labelLarge() const { return roles_[10]; }
    ThemeTextStyle* labelMedium() const { return roles_[11]; }

    // The enum value is used as the index without a range check, so it must be a real role. The
    // pointer is non-const so that Theme can update the style through it.
    ThemeTextStyle* role(TextRole role) const { return roles_[static_cast<int>(role)]; }
    // By name ("titleLarge"); nullptr for an unknown name.
    ThemeTextStyle* role(const QString& name) const;
    static const char* name(TextRole role);

private:
    // Null until the constructor body fills it; the objects belong to this one as QObject
    // children.
    std::array<ThemeTextStyle*, kTextRoleCount> roles_{};
};

} // namespace vellumora
