pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The network group: the ways of sharing, remote reachability with the relay, the local network,
// what connected libraries may do, other libraries' covers, then the directory listing.
ColumnLayout {
    id: group

    required property NetworkSettingsController controller
    required property DirectorySettingsController directory

    objectName: "networkGroup"
    spacing: 8

    component ModeLine: RowLayout {
        property string iconName
        property string title
        property string description
        Layout.fillWidth: true
        spacing: 6
        MaterialIcon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            name: parent.iconName
            size: 18
            color: Theme.onSurfaceVariant
        }
        PlainLabel {
            Layout.alignment: Qt.AlignTop
            text: parent.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.text.bodySmall.font.pixelSize
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: "- " + parent.description
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }

    Rectangle {
        objectName: "sharingModesCard"
        Layout.fillWidth: true
        implicitHeight: modes.implicitHeight + 28
        radius: 12
        color: Theme.fade(Theme.primary, Theme.dark ? 0.12 : 0.06)
        ColumnLayout {
            id: modes
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
            spacing: 8
            RowLayout {
                spacing: 8
                MaterialIcon { name: "info_outline"; size: 20; color: Theme.primary }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("settings_sharing_modes_title", Texts.language)
                    font: Theme.text.titleSmall.font
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
            }
            ModeLine {
                iconName: "link"
                title: Texts.tr("settings_mode_invite_title", Texts.language)
                description: Texts.tr("settings_mode_invite_desc", Texts.language)
            }
            ModeLine {
                iconName: "wifi"
                title: Texts.tr("settings_mode_wifi_title", Texts.language)
                description: Texts.tr("settings_mode_wifi_desc", Texts.language)
            }
            ModeLine {
                iconName: "public"
                title: Texts.tr("settings_mode_directory_title", Texts.language)
                description: Texts.tr("settings_mode_directory_desc", Texts.language)
            }
        }
    }

    SubgroupHeading { Layout.fillWidth: true; Layout.topMargin: 4; strong: true; text: Texts.tr("settings_remote_reachable", Texts.language) }
    SettingsCard {
        Layout.fillWidth: true
        ModuleSwitchRow {
            objectName: "remoteReachable"
            Layout.fillWidth: true
            iconName: "cell_tower"
            title: Texts.tr("settings_remote_reachable", Texts.language)
            subtitle: Texts.tr("settings_remote_reachable_desc", Texts.language)
            value: group.controller.remoteReachable
            onToggledTo: on => group.controller.setRemoteReachable(on)
        }
        CardDivider { visible: group.controller.remoteReachable }
        ExpandableRow {
            objectName: "relayDetailsRow"
            Layout.fillWidth: true
            visible: group.controller.remoteReachable
            iconName: "hub"
            title: Texts.tr("settings_remote_reachable_details", Texts.language)
            RelayDetails {
                Layout.fillWidth: true
                controller: group.controller
            }
        }
    }

    SubgroupHeading { Layout.fillWidth: true; Layout.topMargin: 4; strong: true; text: Texts.tr("settings_network_local", Texts.language) }
    SettingsCard {
        Layout.fillWidth: true
        ModuleSwitchRow {
            objectName: "networkDiscovery"
            Layout.fillWidth: true
            iconName: "wifi"
            title: Texts.tr("settings_network_discovery", Texts.language)
            subtitle: Texts.tr("settings_network_discovery_desc", Texts.language)
            value: group.controller.discoveryEnabled
            onToggledTo: on => group.controller.setDiscoveryEnabled(on)
        }
        CardDivider { visible: group.controller.discoveryEnabled }
        RowLayout {
            objectName: "peersDetected"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            visible: group.controller.discoveryEnabled
            spacing: 12
            MaterialIcon { name: "devices"; size: 22; color: Theme.onSurfaceVariant }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("settings_network_peers_detected", Texts.language)
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            PlainLabel {
                text: Texts.count(group.controller.peersDetected, Texts.language)
                font: Theme.text.titleMedium.font
                color: Theme.primary
            }
        }
        CardDivider {}
        SettingsEntryRow {
            objectName: "reshowInviteBanner"
            Layout.fillWidth: true
            iconName: "mail_outline"
            title: Texts.tr("settings_reshow_invite_banner", Texts.language)
            onClicked: group.controller.reshowInviteBanner()
        }
    }

    SubgroupHeading { Layout.fillWidth: true; Layout.topMargin: 4; strong: true; text: Texts.tr("settings_network_privacy", Texts.language) }
    SettingsCard {
        objectName: "privacyCard"
        Layout.fillWidth: true
        RowLayout {
            objectName: "privacyNotice"
            Layout.fillWidth: true
            Layout.margins: 10
            visible: !group.controller.privacyActive
            spacing: 12
            MaterialIcon { name: "info_outline"; size: 20; color: Theme.onSurfaceVariant }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("settings_network_enable_first", Texts.language)
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        ColumnLayout {
            objectName: "privacySwitches"
            Layout.fillWidth: true
            visible: group.controller.privacyActive
            spacing: 4
            ModuleSwitchRow {
                objectName: "peerOfflineCaching"
                Layout.fillWidth: true
                iconName: "cloud_download"
                title: Texts.tr("peer_offline_caching", Texts.language)
                subtitle: Texts.tr("peer_offline_caching_desc", Texts.language)
                value: group.controller.peerOfflineCaching
                onToggledTo: on => group.controller.setPeerOfflineCaching(on)
            }
            CardDivider {}
            ModuleSwitchRow {
                objectName: "allowLibraryCaching"
                Layout.fillWidth: true
                iconName: "backup"
                title: Texts.tr("allow_library_caching", Texts.language)
                subtitle: Texts.tr("allow_library_caching_desc", Texts.language)
                value: group.controller.allowLibraryCaching
                onToggledTo: on => group.controller.setAllowLibraryCaching(on)
            }
            CardDivider {}
            ModuleSwitchRow {
                objectName: "connectionValidation"
                Layout.fillWidth: true
                iconName: "verified_user"
                title: Texts.tr("connection_validation", Texts.language)
                subtitle: Texts.tr("connection_validation_desc", Texts.language)
                value: group.controller.connectionValidation
                onToggledTo: on => group.controller.setConnectionValidation(on)
            }
            CardDivider {}
            ModuleSwitchRow {
                objectName: "showViewCount"
                Layout.fillWidth: true
                iconName: group.controller.showViewCount ? "visibility" : "visibility_off"
                title: Texts.tr("show_view_count", Texts.language)
                subtitle: Texts.tr("show_view_count_desc", Texts.language)
                value: group.controller.showViewCount
                onToggledTo: on => group.controller.setShowViewCount(on)
            }
        }
    }

    SubgroupHeading { Layout.fillWidth: true; Layout.topMargin: 4; strong: true; text: Texts.tr("settings_peer_covers_section", Texts.language) }
    PeerCoversCard {
        Layout.fillWidth: true
        controller: group.controller
    }

    DirectorySection {
        Layout.fillWidth: true
        Layout.topMargin: 12
        controller: group.directory
    }
}
