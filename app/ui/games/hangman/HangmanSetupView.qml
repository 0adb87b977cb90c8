pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Before a game: the drawing style with its preview, the difficulty cards, the start button and
// the way to the leaderboard; the way to add books when the library has too few to play.
Item {
    id: view

    required property HangmanController controller

    objectName: "hangmanSetup"

    HangmanNotEnoughBooks {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: view.controller.notEnoughBooks
        controller: view.controller
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: !view.controller.notEnoughBooks
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(20, (flick.width - 560) / 2)
            y: 20
            width: Math.min(flick.width - 40, 560)
            spacing: 0

            ThemeCard {
                Layout.fillWidth: true
                Layout.preferredHeight: 152
                HangmanDrawing {
                    objectName: "hangmanPreview"
                    anchors.centerIn: parent
                    width: 260
                    height: 120
                    errors: 0
                    mode: view.controller.visualMode
                    ink: Theme.onSurface
                    accent: Theme.error
                }
            }
            HangmanStyleChoice {
                Layout.fillWidth: true
                Layout.topMargin: 16
                mode: view.controller.visualMode
                onChosen: (mode) => view.controller.setVisualMode(mode)
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.topMargin: 28
                Layout.bottomMargin: 12
                text: Texts.tr("hangman_select_difficulty", Texts.language)
                font: Theme.text.titleMedium.font
                color: Theme.onSurface
            }
            Repeater {
                model: view.controller.difficulties
                delegate: HangmanDifficultyCard {
                    required property var modelData
                    objectName: "hangmanDifficulty_" + modelData.name
                    Layout.fillWidth: true
                    Layout.bottomMargin: 10
                    accent: modelData.color
                    iconName: modelData.icon
                    title: Texts.tr(modelData.titleKey, Texts.language)
                    description: Texts.tr(modelData.descriptionKey, Texts.language)
                    selected: modelData.selected
                    onClicked: view.controller.selectDifficulty(modelData.name)
                }
            }
            ThemedButton {
                objectName: "hangmanStart"
                Layout.fillWidth: true
                Layout.topMargin: 14
                Layout.preferredHeight: 48
                focusPolicy: Qt.NoFocus
                iconName: "play_arrow"
                text: Texts.tr("hangman_start", Texts.language)
                enabled: view.controller.canStart
                onClicked: view.controller.start()
            }
            AbstractButton {
                id: board
                objectName: "hangmanLeaderboardPanel"
                Layout.fillWidth: true
                Layout.topMargin: 16
                implicitHeight: 60
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                Accessible.name: Texts.tr("hangman_leaderboard", Texts.language)
                onClicked: view.controller.showLeaderboard()
                background: Rectangle {
                    radius: 14
                    color: Theme.fade("#FFB300", board.hovered ? 0.16 : 0.10)
                    border.width: 1
                    border.color: Theme.readableOn("#FFB300", Theme.pageBackground)
                }
                contentItem: RowLayout {
                    spacing: 14
                    Rectangle {
                        Layout.leftMargin: 12
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        radius: 10
                        color: Theme.fade("#FFB300", 0.22)
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "emoji_events"
                            size: 22
                            color: "#F59E0B"
                        }
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr("hangman_leaderboard", Texts.language)
                        font: Theme.text.titleSmall.font
                        color: Theme.onSurface
                    }
                    MaterialIcon {
                        Layout.rightMargin: 12
                        name: "chevron_right"
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
