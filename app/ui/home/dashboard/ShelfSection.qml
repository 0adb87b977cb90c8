pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The shelves: how many, how many books they hold (a book on two counts twice) and the five
// fullest. On the wide page the list stands beside the figures.
StatSectionCard {
    id: section

    required property StatisticsController controller
    readonly property bool wide: controller.wide
    readonly property var stats: controller.shelfStats

    objectName: "shelfSection"

    GridLayout {
        width: parent.width
        columns: section.wide ? 3 : 1
        columnSpacing: 24
        rowSpacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            Layout.fillHeight: false
            Layout.alignment: Qt.AlignTop
            spacing: 12
            Repeater {
                model: section.stats.tiles
                delegate: MiniStatTile {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.fillHeight: true
                    label: modelData.label
                    value: modelData.value
                    icon: modelData.icon
                    accent: modelData.color
                    wide: section.wide
                }
            }
        }
        Rectangle {
            visible: section.wide && section.stats.top.length > 0
            Layout.preferredWidth: 1
            Layout.preferredHeight: 100
            color: Theme.fade("#9E9E9E", 0.2)
        }
        ColumnLayout {
            objectName: "topShelves"
            visible: section.stats.top.length > 0
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            Layout.topMargin: section.wide ? 0 : 20
            Layout.alignment: Qt.AlignTop
            spacing: 0
            Label {
                text: Texts.tr("top_shelves", Texts.language)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: (section.wide ? 18 : 14) * Theme.textScale
                font.bold: true
                color: Theme.onSurface
            }
            Repeater {
                model: section.stats.top
                delegate: RankingRow {
                    required property var modelData
                    objectName: "shelfRow"
                    Layout.fillWidth: true
                    Layout.topMargin: section.wide ? 12 : 8
                    icon: "label_outline"
                    text: modelData.name
                    pill: modelData.pill
                    pillColor: "#B45309"
                    wide: section.wide
                }
            }
        }
    }
}
