pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The account group: the local password with its dialog, two-factor authentication of a server
// (HTTP mode only), and the hub directory's recovery code (shown while registered, typed in to
// take the entry back otherwise).
ColumnLayout {
    id: group

    required property AccountSettingsController controller
    property AppRouter router: null

    objectName: "settingsAccountGroup"
    spacing: 8

    // The password row: the change button at its end opens the dialog, like the row itself.
    AbstractButton {
        id: passwordRow
        objectName: "settingsPasswordRow"
        Layout.fillWidth: true
        implicitHeight: Math.max(56, implicitContentHeight + topPadding + bottomPadding)
        leftPadding: 12
        rightPadding: 6
        topPadding: 8
        bottomPadding: 8
        hoverEnabled: true
        Accessible.role: Accessible.Button
        Accessible.name: Texts.tr("password", Texts.language)
        onClicked: group.controller.openPasswordDialog()

        background: Rectangle {
            radius: 12
            color: Theme.fade(Theme.onSurface, passwordRow.down ? 0.08
                                             : passwordRow.hovered ? 0.05 : 0.025)
        }
        contentItem: RowLayout {
            spacing: 12
            MaterialIcon {
                name: "lock"
                size: 22
                color: Theme.primary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("password", Texts.language)
                    font: Theme.text.titleSmall.font
                    color: Theme.onSurface
                    elide: Text.ElideRight
                }
                PlainLabel {
                    objectName: "settingsPasswordState"
                    Layout.fillWidth: true
                    text: group.controller && group.controller.hasPassword
                          ? "********" : Texts.tr("not_set", Texts.language)
                    font: Theme.text.bodySmall.font
                    color: Theme.onSurfaceVariant
                    elide: Text.ElideRight
                }
            }
            HelpAffordance {
                helpTopicId: "password_setting"
                router: group.router
            }
            ThemedButton {
                objectName: "settingsPasswordChange"
                kind: "text"
                text: Texts.tr("change", Texts.language)
                onClicked: group.controller.openPasswordDialog()
            }
        }
    }
    PlainLabel {
        objectName: "settingsPasswordHint"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        text: Texts.tr(group.controller && group.controller.httpMode
                       ? "password_hint_server" : "password_hint_local", Texts.language)
        font: Theme.text.bodySmall.font
        color: Theme.fade(Theme.onSurfaceVariant, 0.7)
        wrapMode: Text.WordWrap
    }
    ModuleSwitchRow {
        objectName: "settingsTwoFactorRow"
        Layout.fillWidth: true
        visible: group.controller !== null && group.controller.httpMode
        iconName: "security"
        title: Texts.tr("two_factor_auth", Texts.language)
        subtitle: Texts.tr(group.controller && group.controller.mfaEnabled
                           ? "enabled" : "disabled", Texts.language)
        value: group.controller !== null && group.controller.mfaEnabled
        helpTopicId: "two_factor_auth_setting"
        router: group.router
        // Off sends nothing: the switch keeps the server's state.
        onToggledTo: on => { if (on) group.controller.setupMfa() }
    }
    CardDivider {
        Layout.fillWidth: true
    }
    SettingsEntryRow {
        objectName: "settingsRecoveryRow"
        Layout.fillWidth: true
        readonly property bool registered: group.controller !== null && group.controller.registered
        enabled: group.controller !== null && !group.controller.recoveryBusy
        iconName: registered ? "vpn_key" : "restore"
        title: Texts.tr(registered ? "recovery_code_title" : "recovery_reclaim_title", Texts.language)
        subtitle: Texts.tr(registered ? "recovery_code_subtitle" : "recovery_reclaim_subtitle",
                           Texts.language)
        tag: registered ? Texts.tr("badge_experimental", Texts.language) : ""
        onClicked: group.controller.openRecovery()
    }

    PasswordDialog {
        controller: group.controller
    }
    TwoFactorDialog {
        controller: group.controller
    }
}
