pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Before a memory or puzzle game: the introduction, the difficulty cards, the way to the
// leaderboard and, fixed under them, the play pill; only a message when the library has too few
// covers to deal a game.
Item {
    id: view

    required property GameScreenController controller
    // The game's keys.
    property string introKey
    property string chooseKey
    property string playKey
    property string leaderboardKey
    property string notEnoughKey
    property string game
    // The memory game's introduction is the on-surface colour at 70 % as it is; another game's
    // is that colour deepened where it would not read on the page.
    property bool fadedIntro: false

    objectName: game + "Setup"

    ColumnLayout {
        objectName: view.game + "NotEnoughBooks"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: view.controller.notEnoughBooks
        spacing: 16
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "photo_library"
            size: 64
            color: "#9E9E9E"
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr(view.notEnoughKey, Texts.language)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: Theme.text.bodyLarge.font
            color: Theme.onSurfaceVariant
        }
    }

    Flickable {
        id: flick
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: playBar.top
        visible: !view.controller.notEnoughBooks
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(16, (flick.width - 560) / 2)
            y: 20
            width: Math.min(flick.width - 32, 560)
            spacing: 12

            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr(view.introKey, Texts.language)
                wrapMode: Text.WordWrap
                font: Theme.text.bodyLarge.font
                color: view.fadedIntro ? Theme.fade(Theme.onSurface, 0.7)
                                       : Theme.readableOn(Theme.fade(Theme.onSurface, 0.7),
                                                         Theme.design.pageGradient.to)
                property bool colorsByDesign: view.fadedIntro
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: Texts.tr(view.chooseKey, Texts.language)
                font.family: Theme.fontFamily
                font.pixelSize: 17
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Repeater {
                model: view.controller.difficulties
                delegate: GameDifficultyCard {
                    required property var modelData
                    objectName: view.game + "Difficulty_" + modelData.name
                    Layout.fillWidth: true
                    accent: modelData.color
                    accentLight: modelData.lightColor
                    iconName: modelData.icon
                    title: Texts.tr(modelData.titleKey, Texts.language)
                    subtitle: modelData.subtitle
                    selected: modelData.selected
                    onClicked: view.controller.selectDifficulty(modelData.name)
                }
            }
            GameLeaderboardButton {
                objectName: view.game + "LeaderboardPanel"
                Layout.fillWidth: true
                Layout.topMargin: 8
                title: Texts.tr(view.leaderboardKey, Texts.language)
                onClicked: view.controller.showLeaderboard()
            }
        }
    }

    Item {
        id: playBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: view.controller.notEnoughBooks ? 0 : 88
        visible: !view.controller.notEnoughBooks

        AbstractButton {
            id: play
            objectName: view.game + "Play"
            anchors.centerIn: parent
            width: Math.min(parent.width - 32, 360)
            height: 56
            focusPolicy: Qt.NoFocus
            enabled: view.controller.canStart
            opacity: enabled ? 1 : 0.4
            Behavior on opacity { NumberAnimation { duration: 300 } }
            Accessible.name: Texts.tr(view.playKey, Texts.language)
            onClicked: view.controller.start()
            background: Item {
                ThemeShadow {
                    anchors.fill: pill
                    kind: "subtleShadow"
                    cornerRadius: 28
                    visible: play.enabled
                }
                Rectangle {
                    id: pill
                    anchors.fill: parent
                    radius: 28
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: play.enabled ? "#43A047" : "#9E9E9E" }
                        GradientStop { position: 1; color: play.enabled ? "#26A69A" : "#9E9E9E" }
                    }
                }
            }
            contentItem: Item {
                RowLayout {
                    anchors.centerIn: parent
                    spacing: 12
                    Rectangle {
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        radius: 16
                        color: Qt.rgba(1, 1, 1, 0.22)
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "play_arrow"
                            size: 22
                            color: "white"
                        }
                    }
                    PlainLabel {
                        text: Texts.tr(view.playKey, Texts.language)
                        font.family: Theme.fontFamily
                        font.pixelSize: 17
                        font.weight: Font.Bold
                        color: "white"
                    }
                }
            }
        }
    }
}
