pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The scores of a game, in a sheet at 65 % of the window: the player's own top scores and the
// network leaderboard in two tabs, difficulty chips over both, the refresh of the network board
// and the reset of the scores. Player names come from other libraries: plain text.
Item {
    id: sheet

    property LeaderboardSheetController controller: null
    readonly property real sheetFraction: 0.65
    property int tab: 0

    objectName: "leaderboardSheet"

    ColumnLayout {
        anchors.fill: parent
        anchors.bottomMargin: 8
        spacing: 0
        visible: sheet.controller !== null

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 12
            spacing: 4
            PlainLabel {
                objectName: "leaderboardTitle"
                Layout.fillWidth: true
                text: sheet.controller ? Texts.tr(sheet.controller.titleKey, Texts.language) : ""
                font: Theme.text.titleLarge.font
                color: Theme.onSurface
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "leaderboardReset"
                PlainToolTip { text: Texts.tr("reset_scores", Texts.language) }
                Accessible.name: Texts.tr("reset_scores", Texts.language)
                contentItem: MaterialIcon { name: "delete_outline"; color: Theme.onSurfaceVariant }
                onClicked: resetDialog.open()
            }
            Item {
                implicitWidth: 40
                implicitHeight: 40
                BusyIndicator {
                    objectName: "leaderboardRefreshing"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: sheet.controller !== null && sheet.controller.refreshing
                    running: visible
                }
                ToolButton {
                    objectName: "leaderboardRefresh"
                    anchors.fill: parent
                    visible: sheet.controller !== null && !sheet.controller.refreshing
                    PlainToolTip {
                        text: sheet.controller ? Texts.tr(sheet.controller.refreshingKey, Texts.language) : ""
                    }
                    Accessible.name: sheet.controller ? Texts.tr(sheet.controller.refreshingKey, Texts.language) : ""
                    contentItem: MaterialIcon { name: "refresh"; color: Theme.onSurfaceVariant }
                    onClicked: sheet.controller.refresh()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 0
            Repeater {
                model: sheet.controller ? [sheet.controller.myScoresTabKey, sheet.controller.networkTabKey] : []
                delegate: AbstractButton {
                    id: tabButton
                    required property int index
                    required property string modelData
                    readonly property bool current: sheet.tab === index
                    objectName: index === 0 ? "leaderboardMineTab" : "leaderboardNetworkTab"
                    Layout.fillWidth: true
                    implicitHeight: 44
                    hoverEnabled: true
                    onClicked: sheet.tab = index
                    background: Rectangle {
                        color: tabButton.hovered ? Theme.fade(Theme.primary, 0.05) : "transparent"
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: tabButton.current ? 3 : 1
                            radius: 1.5
                            color: tabButton.current ? Theme.primary : Theme.divider.color
                        }
                    }
                    contentItem: PlainLabel {
                        text: Texts.tr(tabButton.modelData, Texts.language)
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font: Theme.text.titleSmall.font
                        color: tabButton.current ? Theme.primary : Theme.onSurfaceVariant
                        elide: Text.ElideRight
                    }
                }
            }
        }

        ListView {
            objectName: "leaderboardChips"
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: count > 0
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.horizontal: RowScrollBar {}
            model: sheet.controller ? sheet.controller.chips : []
            delegate: AppChip {
                required property var modelData
                objectName: "leaderboardChip_" + (modelData.name.length > 0 ? modelData.name : "all")
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                text: Texts.tr(modelData.labelKey, Texts.language)
                checkable: true
                checked: modelData.selected
                onClicked: {
                    checked = Qt.binding(() => modelData.selected)
                    sheet.controller.selectFilter(modelData.name)
                }
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 4
            currentIndex: sheet.tab

            Item {
                PlainLabel {
                    objectName: "leaderboardMineEmpty"
                    anchors.centerIn: parent
                    width: parent.width - 48
                    visible: sheet.controller !== null && sheet.controller.myScoresEmpty
                    text: sheet.controller ? Texts.tr(sheet.controller.emptyMineKey, Texts.language) : ""
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                }
                ListView {
                    objectName: "leaderboardMine"
                    anchors.fill: parent
                    clip: true
                    // A chip replaces most rows: their delegates are used again, not made anew.
                    reuseItems: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: sheet.controller ? sheet.controller.myScores : null
                    ScrollBar.vertical: ScrollBar {}
                    delegate: LeaderboardScoreRow {
                        width: ListView.view.width
                        controller: sheet.controller
                    }
                }
            }

            Item {
                ColumnLayout {
                    anchors.centerIn: parent
                    width: parent.width - 48
                    visible: sheet.controller !== null && sheet.controller.networkEmpty
                    spacing: 12
                    BusyIndicator {
                        Layout.alignment: Qt.AlignHCenter
                        visible: sheet.controller !== null && sheet.controller.refreshing
                        running: visible
                    }
                    PlainLabel {
                        objectName: "leaderboardNetworkEmpty"
                        Layout.fillWidth: true
                        text: !sheet.controller ? ""
                              : Texts.tr(sheet.controller.refreshing ? sheet.controller.refreshingKey
                                                                     : sheet.controller.emptyNetworkKey,
                                         Texts.language)
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurfaceVariant
                    }
                    ToolButton {
                        objectName: "leaderboardEmptyRefresh"
                        Layout.alignment: Qt.AlignHCenter
                        visible: sheet.controller !== null && !sheet.controller.refreshing
                        PlainToolTip {
                            text: sheet.controller ? Texts.tr(sheet.controller.refreshingKey, Texts.language) : ""
                        }
                        Accessible.name: sheet.controller ? Texts.tr(sheet.controller.refreshingKey, Texts.language) : ""
                        contentItem: MaterialIcon { name: "refresh"; color: Theme.primary }
                        onClicked: sheet.controller.refresh()
                    }
                }
                ListView {
                    objectName: "leaderboardNetwork"
                    anchors.fill: parent
                    clip: true
                    // A chip replaces most rows: their delegates are used again, not made anew.
                    reuseItems: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: sheet.controller ? sheet.controller.networkScores : null
                    ScrollBar.vertical: ScrollBar {}
                    delegate: LeaderboardNetworkRow {
                        width: ListView.view.width
                        controller: sheet.controller
                    }
                }
            }
        }
    }

    AppDialog {
        id: resetDialog
        objectName: "leaderboardResetDialog"
        kind: "alert"
        showCancel: true
        destructive: true
        title: Texts.tr("reset_scores", Texts.language)
        message: Texts.tr("reset_scores_confirm", Texts.language)
        confirmText: Texts.tr("confirm", Texts.language)
        onFinished: (value) => {
            if (value === true && sheet.controller)
                sheet.controller.resetConfirmed()
        }
    }
}
