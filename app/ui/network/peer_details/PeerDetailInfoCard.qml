pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// What is known of a library's connection: encryption, last contact, relay, website and the
// contact it sealed for us, one row each.
Rectangle {
    id: card

    required property PeerDetailController controller

    objectName: "peerInfoCard"
    radius: 12
    color: Theme.surface
    border.width: 1
    border.color: Theme.outlineVariant
    implicitHeight: rows.implicitHeight + 32

    function toneColor(tone) {
        switch (tone) {
        case "green": return Theme.dark ? "#66BB6A" : "#2E7D32"
        case "blue": return Theme.dark ? "#64B5F6" : "#1E88E5"
        case "primary": return Theme.primary
        }
        return Theme.onSurfaceVariant
    }

    ColumnLayout {
        id: rows
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12

        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("peer_connection_info", Texts.language)
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: card.controller.infoRows
            delegate: RowLayout {
                id: row
                required property var modelData
                readonly property bool link: modelData.key === "website"
                objectName: "peerInfo_" + modelData.key
                Layout.fillWidth: true
                spacing: 10

                MaterialIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    name: row.modelData.icon
                    size: 18
                    color: card.toneColor(row.modelData.tone)
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        visible: row.modelData.labelKey.length > 0
                        text: row.modelData.labelKey.length > 0
                              ? Texts.tr(row.modelData.labelKey, Texts.language) : ""
                        font: Theme.text.labelMedium.font
                        color: Theme.onSurfaceVariant
                    }
                    PlainLabel {
                        objectName: "peerInfoValue_" + row.modelData.key
                        Layout.fillWidth: true
                        text: row.modelData.valueKey.length > 0
                              ? Texts.tr(row.modelData.valueKey, Texts.language)
                              : row.modelData.value
                        wrapMode: Text.WordWrap
                        font: Theme.text.bodyMedium.font
                        color: row.link ? Theme.primary : Theme.onSurface
                        HoverHandler {
                            enabled: row.link
                            cursorShape: Qt.PointingHandCursor
                        }
                        TapHandler {
                            enabled: row.link
                            onTapped: card.controller.openWebsite()
                        }
                    }
                }
            }
        }
    }
}
