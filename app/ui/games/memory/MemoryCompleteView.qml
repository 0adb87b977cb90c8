pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Vellumora.Ui

// The end of a memory game: the trophy orb grows in, then the congratulation, the rank chip, the
// score card and the three ways on fade and slide up.
Flickable {
    id: view

    required property MemoryGameController controller
    readonly property color trophy: controller.trophyColor
    property real trophyScale: 0
    property real contentShown: 0

    objectName: "memoryComplete"
    clip: true
    contentHeight: Math.max(height, column.implicitHeight + 48)
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Component.onCompleted: {
        trophyIn.start()
        contentDelay.start()
    }
    NumberAnimation {
        id: trophyIn
        target: view
        property: "trophyScale"
        from: 0
        to: 1
        duration: 800
        easing.type: Easing.OutElastic
    }
    Timer {
        id: contentDelay
        interval: 400
        onTriggered: contentIn.start()
    }
    NumberAnimation {
        id: contentIn
        target: view
        property: "contentShown"
        from: 0
        to: 1
        duration: 600
        easing.type: Easing.OutQuad
    }

    ColumnLayout {
        id: column
        x: Math.max(16, (view.width - 420) / 2)
        width: Math.min(view.width - 32, 420)
        y: Math.max(24, (view.height - implicitHeight) / 2)
        spacing: 16

        Item {
            objectName: "memoryTrophy"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 120
            Layout.preferredHeight: 120
            scale: view.trophyScale
            Rectangle {
                anchors.fill: parent
                radius: 60
                color: "transparent"
                border.width: 6
                border.color: Theme.fade(view.trophy, 0.35)
            }
            // The shimmer: a sweep of the trophy colour at four strengths, once round in 2 s.
            Shape {
                anchors.fill: parent
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 2000
                    loops: Animation.Infinite
                    running: view.visible
                }
                ShapePath {
                    strokeWidth: 0
                    strokeColor: "transparent"
                    fillGradient: ConicalGradient {
                        centerX: 60
                        centerY: 60
                        GradientStop { position: 0; color: Theme.fade(view.trophy, Theme.dark ? 0.15 : 0.12) }
                        GradientStop { position: 0.25; color: Theme.fade(view.trophy, Theme.dark ? 0.40 : 0.35) }
                        GradientStop { position: 0.5; color: Theme.fade(view.trophy, Theme.dark ? 0.15 : 0.12) }
                        GradientStop { position: 0.75; color: Theme.fade(view.trophy, Theme.dark ? 0.08 : 0.05) }
                        GradientStop { position: 1; color: Theme.fade(view.trophy, Theme.dark ? 0.15 : 0.12) }
                    }
                    PathAngleArc { centerX: 60; centerY: 60; radiusX: 60; radiusY: 60; startAngle: 0; sweepAngle: 360 }
                }
            }
            MaterialIcon {
                anchors.centerIn: parent
                name: "emoji_events"
                size: 64
                color: view.trophy
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 14
            opacity: view.contentShown
            transform: Translate { y: (1 - view.contentShown) * 0.15 * 200 }

            PlainLabel {
                objectName: "memoryCongrats"
                Layout.fillWidth: true
                text: Texts.tr(view.controller.congratsKey, Texts.language)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: Font.Bold
                color: Theme.onSurface
            }
            Rectangle {
                objectName: "memoryRankChip"
                Layout.alignment: Qt.AlignHCenter
                visible: view.controller.hasRank
                implicitWidth: chipRow.implicitWidth + 28
                implicitHeight: 34
                radius: 17
                color: view.controller.newBest ? Theme.fade("#FFB300", 0.18)
                                               : Theme.fade(Theme.primary, 0.12)
                RowLayout {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon {
                        name: view.controller.newBest ? "star" : "leaderboard"
                        size: 18
                        color: view.controller.newBest ? "#FFB300" : Theme.primary
                    }
                    PlainLabel {
                        text: view.controller.newBest
                              ? Texts.tr("memory_rank_new_best", Texts.language)
                              : Texts.tr("memory_rank_position", Texts.language)
                                    .replace("%s", view.controller.rank)
                        font: Theme.text.labelLarge.font
                        color: view.controller.newBest ? (Theme.dark ? "#FFD54F" : "#B26A00")
                                                       : Theme.primary
                    }
                }
            }
            Rectangle {
                objectName: "memoryScoreCard"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(320, column.width)
                implicitHeight: rows.implicitHeight + 16
                visible: view.controller.hasScore
                radius: 16
                color: Theme.dark ? Theme.card.background : "#FAFAFA"
                border.width: 1
                border.color: Theme.fade(view.trophy, 0.4)
                ColumnLayout {
                    id: rows
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 0
                    HangmanStatRow {
                        Layout.fillWidth: true
                        Layout.margins: 8
                        icon: "star"
                        tint: "#FFB300"
                        label: Texts.tr("memory_game_score", Texts.language)
                        value: view.controller.scoreText
                    }
                    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.fade(Theme.outline, 0.15) }
                    HangmanStatRow {
                        Layout.fillWidth: true
                        Layout.margins: 8
                        icon: "timer"
                        label: Texts.tr("memory_game_time", Texts.language)
                        value: view.controller.timeText
                    }
                    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.fade(Theme.outline, 0.15) }
                    HangmanStatRow {
                        Layout.fillWidth: true
                        Layout.margins: 8
                        icon: "close"
                        tint: view.controller.scoreErrors === 0 ? "#43A047" : "#EF9A9A"
                        label: Texts.tr("memory_game_errors", Texts.language)
                        value: String(view.controller.scoreErrors)
                    }
                    Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.fade(Theme.outline, 0.15) }
                    HangmanStatRow {
                        Layout.fillWidth: true
                        Layout.margins: 8
                        icon: "speed"
                        tint: "#9575CD"
                        label: Texts.tr("memory_game_difficulty_label", Texts.language)
                        value: Texts.tr(view.controller.difficultyKey, Texts.language)
                    }
                }
            }
            ThemedButton {
                objectName: "memoryPlayAgain"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 220
                Layout.preferredHeight: 48
                focusPolicy: Qt.NoFocus
                iconName: "replay"
                text: Texts.tr("memory_game_play_again", Texts.language)
                onClicked: view.controller.playAgain()
            }
            ThemedButton {
                objectName: "memoryChangeDifficulty"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 220
                Layout.preferredHeight: 48
                focusPolicy: Qt.NoFocus
                kind: "outlined"
                iconName: "arrow_back"
                text: Texts.tr("memory_game_change_difficulty", Texts.language)
                onClicked: view.controller.changeDifficulty()
            }
            ThemedButton {
                objectName: "memoryShowLeaderboard"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 220
                Layout.preferredHeight: 48
                focusPolicy: Qt.NoFocus
                kind: "outlined"
                iconName: "leaderboard"
                text: Texts.tr("memory_leaderboard_title", Texts.language)
                onClicked: view.controller.showLeaderboard()
            }
        }
    }
}
