import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The books borrowed from others: their number, and the first five of them beside it (wide) or
// under it.
StatSectionCard {
    id: section

    required property StatisticsController controller
    readonly property bool wide: controller.wide
    readonly property var rows: controller.borrowedRows

    objectName: "borrowedSection"

    Component {
        id: tileComponent
        MiniStatTile {
            objectName: "borrowedTile"
            label: section.controller.borrowedTile.label
            value: section.controller.borrowedTile.value
            icon: section.controller.borrowedTile.icon
            accent: section.controller.borrowedTile.color
            wide: section.wide
        }
    }
    Component {
        id: listComponent
        ColumnLayout {
            spacing: 0
            Label {
                text: Texts.tr("borrowed_books_list", Texts.language)
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: (section.wide ? 18 : 14) * Theme.textScale
                font.bold: true
                color: Theme.onSurface
            }
            Repeater {
                model: section.rows
                delegate: RankingRow {
                    required property var modelData
                    objectName: "borrowedRow"
                    Layout.fillWidth: true
                    Layout.topMargin: section.wide ? 12 : 8
                    icon: "menu_book"
                    text: modelData.title
                    secondLine: modelData.author
                    wide: section.wide
                }
            }
        }
    }

    GridLayout {
        width: parent.width
        columns: section.wide ? 4 : 1
        columnSpacing: 24
        rowSpacing: 0

        Loader {
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            Layout.alignment: Qt.AlignTop
            sourceComponent: tileComponent
        }
        Rectangle {
            visible: section.wide && section.rows.length > 0
            Layout.preferredWidth: 1
            Layout.preferredHeight: 100
            color: Theme.fade("#9E9E9E", 0.2)
        }
        Loader {
            visible: section.rows.length > 0
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            Layout.topMargin: section.wide ? 0 : 24
            Layout.alignment: Qt.AlignTop
            sourceComponent: listComponent
        }
        Label {
            objectName: "noBorrowedBooks"
            visible: !section.wide && section.rows.length === 0
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: Texts.tr("no_borrowed_books", Texts.language)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            color: "#757575"
        }
    }
}
