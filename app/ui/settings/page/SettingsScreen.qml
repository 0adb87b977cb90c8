pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellumora.Ui

// The settings page: the search box, the presets while nothing is searched, then the groups in
// their fixed order (each only while the search finds it) and the version. Pulling the page down
// loads it again.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property SettingsController controller:
        page ? page.controller as SettingsController : null

    objectName: "settingsScreen"
    readonly property string helpPage: "settings"
    background: PageGradient {}

    BusyIndicator {
        objectName: "settingsLoading"
        anchors.centerIn: parent
        running: screen.controller !== null && screen.controller.loading
        visible: running
        Material.accent: Theme.dark ? "white" : Theme.primary
    }

    PullToRefresh {
        id: body
        anchors.fill: parent
        visible: screen.controller !== null && !screen.controller.loading
        onRefreshRequested: screen.controller.refresh()

        ColumnLayout {
            id: column
            x: Math.max(12, (body.width - width) / 2)
            width: Math.min(body.width - 24, 760)
            spacing: 12

            Item { Layout.preferredHeight: 8 }

            SettingsSearchField {
                Layout.fillWidth: true
                controller: screen.controller
            }

            SettingsPresets {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
                visible: screen.controller !== null && !screen.controller.searching
                controller: screen.controller
            }

            SettingsGroup {
                Layout.fillWidth: true
                controller: screen.controller
                groupId: "content"
                SettingsEntryRow {
                    objectName: "settingsImportBookList"
                    Layout.fillWidth: true
                    iconName: "file_upload"
                    iconColor: Theme.dark ? "#FFB74D" : "#EF6C00"
                    title: Texts.tr("migration_card_csv_title", Texts.language)
                    subtitle: Texts.tr("migration_card_csv_subtitle", Texts.language)
                    onClicked: screen.controller.backup.importBookList()
                }
                SettingsEntryRow {
                    objectName: "settingsShelfManagement"
                    Layout.fillWidth: true
                    iconName: "folder_special"
                    iconColor: Theme.dark ? "#64B5F6" : "#1565C0"
                    title: Texts.tr("migration_card_shelves_title", Texts.language)
                    subtitle: Texts.tr("migration_card_shelves_subtitle", Texts.language)
                    onClicked: screen.controller.backup.openShelfManagement()
                }
            }
            SettingsGroup {
                Layout.fillWidth: true
                controller: screen.controller
                groupId: "backup"
                SettingsBackupGroup {
                    Layout.fillWidth: true
                    controller: screen.controller.backup
                    router: screen.router
                }
            }
            SettingsGroup {
                Layout.fillWidth: true
                controller: screen.controller
                groupId: "account"
                AccountGroup {
                    Layout.fillWidth: true
                    controller: screen.controller.account
                    router: screen.router
                }
            }
            SettingsGroup {
                Layout.fillWidth: true
                controller: screen.controller
                groupId: "theme"
                AppearanceSettings {
                    Layout.fillWidth: true
                    controller: screen.controller
                }
            }
            SettingsGroup {
                Layout.fillWidth: true
                controller: screen.controller
                groupId: "languages"
                LanguagesGroup {
                    Layout.fillWidth: true
                    controller: screen.controller.languages
                }
            }
            SettingsGroup {
                Layout.fillWidth: true
                controller: screen.controller
                groupId: "modules"
                ModulesSettings {
                    Layout.fillWidth: true
                    controller: screen.controller
                    router: screen.router
                }
            }
            SettingsGroup {
                Layout.fillWidth: true
                controller: screen.controller
                groupId: "network"
                NetworkGroup {
                    Layout.fillWidth: true
                    controller: screen.controller.network
                    directory: screen.controller.directory
                }
            }
            SettingsGroup {
                Layout.fillWidth: true
                controller: screen.controller
                groupId: "search_sources"
                helpTopicId: "search_sources"
                router: screen.router
                SearchSourcesSettings {
                    Layout.fillWidth: true
                    editor: screen.controller.sources
                }
            }

            // Only while a local password is set: without one the next start logs in by itself.
            ThemedButton {
                objectName: "settingsLogout"
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.preferredHeight: 50
                visible: screen.controller !== null && screen.controller.account !== null
                         && screen.controller.account.hasPassword
                kind: "outlined"
                ink: Theme.dark ? "#EF5350" : "#C62828"
                iconName: "logout"
                text: Texts.tr("logout", Texts.language)
                onClicked: screen.controller.account.logout()
            }
            ResetCard {
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: screen.controller !== null && screen.controller.resetShown
                onClicked: screen.controller.backup.reset()
            }

            ColumnLayout {
                objectName: "settingsNothingFound"
                Layout.fillWidth: true
                Layout.topMargin: 32
                visible: screen.controller !== null && screen.controller.nothingFound
                spacing: 8
                MaterialIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "search_off"
                    size: 40
                    color: Theme.fade(Theme.onSurface, 0.35)
                }
                PlainLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: Texts.tr("settings_search_no_results", Texts.language)
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
            }

            PlainLabel {
                objectName: "settingsFooter"
                Layout.fillWidth: true
                Layout.topMargin: 16
                visible: text.length > 0
                horizontalAlignment: Text.AlignHCenter
                text: screen.controller ? screen.controller.footer : ""
                font: Theme.text.bodySmall.font
                // The footer's faint tone (the text colour at 40 %) is the page's own.
                color: Theme.fade(Theme.onSurface, 0.4)
                property bool colorsByDesign: true
            }

            Item { Layout.preferredHeight: 100 }
        }
    }

    ConfirmDestructiveDialog {
        source: screen.controller ? screen.controller.prompts : null
    }
}
