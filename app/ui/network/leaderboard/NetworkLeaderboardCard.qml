import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// How this library ranks among the connected libraries in the four domains: one page per domain,
// chips that keep the rows of at least a level, how old the figures are, and a refresh. All of it
// comes from the model its host fills.
ThemeCard {
    id: card

    required property LeaderboardCardModel controller

    objectName: "networkLeaderboardCard"
    implicitHeight: content.implicitHeight + 32

    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                implicitWidth: 34
                implicitHeight: 34
                radius: 10
                color: Theme.fade(Theme.primary, 0.14)
                MaterialIcon { anchors.centerIn: parent; name: "leaderboard"; size: 20; color: Theme.primary }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    Layout.fillWidth: true
                    text: Texts.tr("leaderboard_title", Texts.language)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 17 * Theme.textScale
                    font.weight: Font.Bold
                    color: Theme.onSurface
                }
                Text {
                    objectName: "leaderboardStaleness"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: card.controller.staleness
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: 12 * Theme.textScale
                    color: Theme.onSurfaceVariant
                }
            }
            BusyIndicator {
                visible: card.controller.refreshing
                running: visible
                implicitWidth: 28
                implicitHeight: 28
            }
            ToolButton {
                objectName: "leaderboardRefresh"
                visible: !card.controller.refreshing
                implicitWidth: 36
                implicitHeight: 36
                Accessible.name: Texts.tr("action_refresh", Texts.language)
                PlainToolTip { text: Texts.tr("action_refresh", Texts.language); delay: 600 }
                contentItem: MaterialIcon { name: "refresh"; size: 20; color: Theme.onSurfaceVariant }
                onClicked: card.controller.refresh()
            }
        }

        // The domain tabs, icons only.
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: card.controller.tabs
                delegate: AbstractButton {
                    id: tab
                    required property var modelData
                    required property int index
                    readonly property bool current: card.controller.currentTab === index
                    Layout.fillWidth: true
                    implicitHeight: 42
                    hoverEnabled: true
                    Accessible.name: modelData.title
                    background: Rectangle {
                        color: tab.hovered ? Theme.fade(Theme.onSurface, 0.05) : "transparent"
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: tab.current ? 3 : 1
                            color: tab.current ? Theme.primary : Theme.outlineVariant
                        }
                    }
                    contentItem: Item {
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: tab.modelData.icon
                            size: 22
                            color: tab.current ? Theme.primary : Theme.onSurfaceVariant
                        }
                    }
                    onClicked: card.controller.currentTab = index
                }
            }
        }

        Flickable {
            Layout.fillWidth: true
            // The chips, then room for the bar under them.
            implicitHeight: 30 + 10
            visible: card.controller.chips.length > 0
            contentWidth: chipRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.horizontal: RowScrollBar {}
            Row {
                id: chipRow
                spacing: 8
                Repeater {
                    model: card.controller.chips
                    delegate: AbstractButton {
                        id: chip
                        required property var modelData
                        readonly property color tint: modelData.color.length > 0 ? modelData.color
                                                                                 : Theme.primary
                        objectName: "leaderboardChip" + modelData.level
                        implicitHeight: 30
                        implicitWidth: chipText.implicitWidth + 24
                        background: Rectangle {
                            radius: 15
                            color: chip.modelData.selected ? Theme.fade(chip.tint, 0.22) : "transparent"
                            border.width: 1
                            border.color: chip.modelData.selected ? chip.tint : Theme.outlineVariant
                        }
                        contentItem: Text {
                            id: chipText
                            text: chip.modelData.label
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.family: Theme.fontFamily
                            font.pixelSize: 13 * Theme.textScale
                            font.weight: chip.modelData.selected ? Font.Bold : Font.Medium
                            color: Theme.onSurface
                        }
                        onClicked: card.controller.chooseLevel(modelData.level)
                    }
                }
            }
        }

        SwipeView {
            id: pages
            Layout.fillWidth: true
            Layout.preferredHeight: card.controller.tabHeight
            clip: true
            currentIndex: card.controller.currentTab
            onCurrentIndexChanged: card.controller.currentTab = currentIndex
            Repeater {
                // Four fixed pages, so that new rows do not rebuild them.
                model: 4
                delegate: LeaderboardDomainPage {
                    required property int index
                    domain: card.controller.tabs[index]
                    rows: card.controller.pages[index].rows
                    emptyText: card.controller.pages[index].emptyText
                }
            }
        }
    }
}
