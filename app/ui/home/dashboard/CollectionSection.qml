import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The collections. In the tab: three figures, then every collection with its completion (a
// list that scrolls by itself once it is long). On the page: how many collections and books, and
// the five largest, beside the figures on the wide page.
Item {
    id: block

    required property StatisticsController controller
    readonly property var stats: controller.collectionStats

    objectName: "collectionSection"
    implicitHeight: form.implicitHeight

    Loader {
        id: form
        width: parent.width
        active: block.controller !== null
        sourceComponent: block.controller.tab ? tabForm : pageForm
    }

    Component {
        id: tabForm
        ColumnLayout {
            spacing: 20
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    model: block.stats.cards
                    delegate: StatCard {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        label: modelData.label
                        value: modelData.value
                        icon: modelData.icon
                        color1: modelData.color1
                        color2: modelData.color2
                    }
                }
            }
            StatSectionCard {
                Layout.fillWidth: true
                visible: block.controller ? block.controller.collectionProgress.count > 0 : false
                ListView {
                    id: list
                    objectName: "collectionProgressList"
                    width: parent.width
                    // Room for a first row, so that the list can measure its rows; then as tall as
                    // they are, at most 480.
                    height: count === 0 ? 0 : Math.min(480, contentHeight > 0 ? contentHeight : 64)
                    interactive: contentHeight > height
                    clip: true
                    spacing: 14
                    boundsBehavior: Flickable.StopAtBounds
                    model: block.controller.collectionProgress
                    delegate: CollectionProgressRow {
                        width: ListView.view.width
                    }
                    ScrollBar.vertical: ScrollBar { policy: list.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
                }
            }
        }
    }

    Component {
        id: pageForm
        StatSectionCard {
            GridLayout {
                width: parent.width
                columns: block.controller.wide ? 3 : 1
                columnSpacing: 24
                rowSpacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    Layout.fillHeight: false
                    Layout.alignment: Qt.AlignTop
                    spacing: 12
                    Repeater {
                        model: block.stats.tiles
                        delegate: MiniStatTile {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.fillHeight: true
                            label: modelData.label
                            value: modelData.value
                            icon: modelData.icon
                            accent: modelData.color
                            wide: block.controller.wide
                        }
                    }
                }
                Rectangle {
                    visible: block.controller.wide && block.stats.top.length > 0
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 100
                    color: Theme.fade("#9E9E9E", 0.2)
                }
                ColumnLayout {
                    objectName: "topCollections"
                    visible: block.stats.top.length > 0
                    Layout.fillWidth: true
                    Layout.preferredWidth: 3
                    Layout.topMargin: block.controller.wide ? 0 : 20
                    Layout.alignment: Qt.AlignTop
                    spacing: 0
                    Label {
                        text: Texts.tr("top_collections", Texts.language)
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: (block.controller.wide ? 18 : 14) * Theme.textScale
                        font.bold: true
                        color: Theme.onSurface
                    }
                    Repeater {
                        model: block.stats.top
                        delegate: RankingRow {
                            required property var modelData
                            objectName: "collectionRow"
                            Layout.fillWidth: true
                            Layout.topMargin: block.controller.wide ? 12 : 8
                            icon: "bookmark_border"
                            text: modelData.name
                            secondLine: modelData.secondLine
                            pill: modelData.pill
                            pillColor: "#1E293B"
                            wide: block.controller.wide
                        }
                    }
                }
            }
        }
    }
}
