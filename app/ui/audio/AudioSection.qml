pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The audiobook block of a book's page: the search's row, the card that sends the user to the
// audiobook's page when the connection does not allow streaming, or the chips of the versions
// found and the player of the chosen one. Empty (and hidden) otherwise.
ColumnLayout {
    id: block

    required property AudioSectionController section
    readonly property string shownState: section ? section.state : "hidden"

    objectName: "audioSection"
    visible: shownState !== "hidden"
    spacing: 12

    // The search runs.
    ThemeCard {
        objectName: "audioSearching"
        Layout.fillWidth: true
        visible: block.shownState === "searching"
        implicitHeight: searchingRow.implicitHeight + 28

        RowLayout {
            id: searchingRow
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 12
            BusyIndicator {
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                running: block.shownState === "searching"
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr("audio_searching", Texts.language)
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
    }

    // Found, but the connection does not allow streaming.
    ThemeCard {
        objectName: "audioWifiRequired"
        Layout.fillWidth: true
        visible: block.shownState === "wifiRequired"
        implicitHeight: wifiBody.implicitHeight + 32

        ColumnLayout {
            id: wifiBody
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    radius: 20
                    color: Theme.fade(Theme.primary, 0.12)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "headphones"
                        size: 22
                        color: Theme.primary
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("audio_available", Texts.language)
                        font: Theme.text.titleSmall.font
                        color: Theme.onSurface
                        elide: Text.ElideRight
                    }
                    PlainLabel {
                        objectName: "audioCardSource"
                        Layout.fillWidth: true
                        text: block.section ? block.section.sourceLabel : ""
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                        elide: Text.ElideRight
                    }
                }
            }
            // The reason, and the way out: the audiobook's own page.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: reasonRow.implicitHeight + 12
                radius: 10
                color: Theme.fade(Theme.onSurface, 0.04)

                RowLayout {
                    id: reasonRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
                    anchors.leftMargin: 12
                    anchors.rightMargin: 4
                    spacing: 10
                    MaterialIcon { name: "wifi_off"; size: 18; color: Theme.onSurfaceVariant }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("audio_wifi_required", Texts.language)
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                        verticalAlignment: Text.AlignVCenter
                    }
                    ThemedButton {
                        objectName: "audioOpenOutside"
                        kind: "text"
                        iconName: "open_in_new"
                        text: Texts.tr("audio_open", Texts.language)
                        onClicked: block.section.openInBrowser()
                    }
                }
            }
        }
    }

    // One chip per version when several were found.
    Flickable {
        objectName: "audioVersions"
        Layout.fillWidth: true
        // The chips, then room for the bar under them.
        Layout.preferredHeight: 32 + 10
        visible: block.shownState === "player" && block.section !== null
                 && block.section.versions.length > 1
        contentWidth: chips.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: RowScrollBar {}

        Row {
            id: chips
            spacing: 8
            Repeater {
                model: block.section ? block.section.versions : []
                delegate: AppChip {
                    id: chip
                    required property var modelData
                    required property int index
                    objectName: "audioVersion_" + index
                    checked: modelData.selected
                    iconName: modelData.selected ? "check" : ""
                    text: modelData.label
                    onClicked: block.section.selectVersion(index)
                }
            }
        }
    }

    AudioPlayer {
        Layout.fillWidth: true
        visible: block.shownState === "player" && controller !== null
        controller: block.section ? block.section.player : null
        onLongPressed: block.section.offerRefresh()
    }
}
