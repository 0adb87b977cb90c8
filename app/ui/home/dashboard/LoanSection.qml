pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The loans made to contacts: four figures, then who borrows most and which books go out most,
// side by side on the wide page, one under the other otherwise.
StatSectionCard {
    id: section

    required property StatisticsController controller
    readonly property bool wide: controller.wide
    readonly property var borrowers: controller.topBorrowers
    readonly property var titles: controller.mostLent

    objectName: "loanSection"

    component Ranking: ColumnLayout {
        id: ranking
        property string heading
        property string icon
        property var rows: []
        property color pillColor
        property string rowName
        property bool wide: false
        spacing: 0
        Label {
            text: ranking.heading
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: (ranking.wide ? 18 : 14) * Theme.textScale
            font.bold: true
            color: Theme.onSurface
        }
        Repeater {
            model: ranking.rows
            delegate: RankingRow {
                required property var modelData
                objectName: ranking.rowName
                Layout.fillWidth: true
                Layout.topMargin: ranking.wide ? 12 : 8
                icon: ranking.icon
                text: modelData.name
                pill: modelData.pill
                pillColor: ranking.pillColor
                wide: ranking.wide
            }
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: section.controller.loanTiles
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
        GridLayout {
            objectName: "loanRankings"
            Layout.fillWidth: true
            Layout.topMargin: visible ? 24 : 0
            visible: section.borrowers.length > 0 || section.titles.length > 0
            columns: section.wide ? 2 : 1
            columnSpacing: 24
            rowSpacing: 24

            Ranking {
                objectName: "topBorrowers"
                visible: section.borrowers.length > 0
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                heading: Texts.tr("top_borrowers", Texts.language)
                icon: "person_outline"
                rows: section.borrowers
                pillColor: "#8B4513"
                rowName: "borrowerRow"
                wide: section.wide
            }
            Ranking {
                objectName: "mostLentBooks"
                visible: section.titles.length > 0
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                heading: Texts.tr("most_lent_books", Texts.language)
                icon: "menu_book"
                rows: section.titles
                pillColor: "#A16207"
                rowName: "lentBookRow"
                wide: section.wide
            }
        }
    }
}
