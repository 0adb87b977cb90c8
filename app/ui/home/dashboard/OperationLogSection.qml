pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// How the device synchronisation stands: four counters, a health line with its dot, the number
// of entity types and the link to the operation log.
StatSectionCard {
    id: section

    required property StatisticsController controller
    readonly property bool wide: controller.wide
    readonly property var health: controller.opLog

    objectName: "operationLogSection"

    ColumnLayout {
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: section.health.tiles || []
                delegate: MiniStatTile {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: modelData.label
                    value: modelData.value
                    icon: modelData.icon
                    accent: modelData.color
                    wide: section.wide
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 8
            Rectangle {
                objectName: "operationLogHealthDot"
                readonly property color dotColor: section.health.color || "transparent"
                width: section.wide ? 12 : 10
                height: width
                radius: width / 2
                color: dotColor
            }
            Label {
                objectName: "operationLogHealthText"
                Layout.fillWidth: true
                text: section.health.text || ""
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: (section.wide ? 14 : 13) * Theme.textScale
                font.weight: Font.Medium
                color: Theme.onSurface
            }
        }
        Label {
            objectName: "operationLogTypes"
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: text.length > 0
            text: section.health.typesLine || ""
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: (section.wide ? 13 : 12) * Theme.textScale
            color: "#757575"
        }
        ItemDelegate {
            objectName: "operationLogLink"
            Layout.topMargin: 16
            leftPadding: 4
            rightPadding: 8
            background: Rectangle {
                radius: 8
                color: parent.hovered ? Theme.fade(Theme.primary, 0.08) : "transparent"
            }
            contentItem: RowLayout {
                spacing: 8
                MaterialIcon { name: "arrow_forward"; size: 16; color: Theme.primary }
                Label {
                    text: Texts.tr("stat_oplog_view_details", Texts.language)
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: (section.wide ? 14 : 13) * Theme.textScale
                    font.weight: Font.Medium
                    color: Theme.primary
                }
            }
            Accessible.name: Texts.tr("stat_oplog_view_details", Texts.language)
            onClicked: section.controller.openOperationLog()
        }
    }
}
