pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A solved puzzle: the trophy, a congratulation drawn once for this result, the new best, the
// score card (score, time, moves over par, difficulty), the rank and the two ways on.
Flickable {
    id: view

    required property SlidingPuzzleController controller

    objectName: "puzzleComplete"
    clip: true
    contentHeight: Math.max(height, column.implicitHeight + 48)
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        x: Math.max(16, (view.width - 420) / 2)
        width: Math.min(view.width - 32, 420)
        y: Math.max(24, (view.height - implicitHeight) / 2)
        spacing: 14

        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "emoji_events"
            size: 88
            color: Theme.primary
        }
        PlainLabel {
            objectName: "puzzleCongrats"
            Layout.fillWidth: true
            text: Texts.tr(view.controller.congratsKey, Texts.language)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
            color: Theme.onSurface
        }
        PlainLabel {
            objectName: "puzzleNewBest"
            Layout.fillWidth: true
            visible: view.controller.newBest
            text: Texts.tr("puzzle_new_personal_best", Texts.language)
            horizontalAlignment: Text.AlignHCenter
            font: Theme.text.titleSmall.font
            color: Theme.primary
        }
        Rectangle {
            objectName: "puzzleScoreCard"
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 32
            visible: view.controller.hasScore
            radius: 16
            color: Theme.card.background
            border.width: 1
            border.color: Theme.fade(Theme.outline, 0.3)
            ColumnLayout {
                id: card
                anchors.fill: parent
                anchors.margins: 16
                spacing: 4
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: view.controller.scoreText
                    font.family: Theme.fontFamily
                    font.pixelSize: 40
                    font.weight: Font.Bold
                    color: Theme.primary
                }
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: Texts.tr("sliding_puzzle_score", Texts.language)
                    font: Theme.text.labelMedium.font
                    color: Theme.onSurfaceVariant
                }
                // Three details spread evenly over the card.
                Item {
                    id: details
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    implicitHeight: timeDetail.implicitHeight
                    GameScoreDetail {
                        id: timeDetail
                        x: details.width / 6 - width / 2
                        icon: "timer"
                        value: view.controller.timeText
                        label: Texts.tr("sliding_puzzle_time", Texts.language)
                    }
                    GameScoreDetail {
                        x: details.width / 2 - width / 2
                        icon: "swipe"
                        value: view.controller.movesText
                        label: Texts.tr("sliding_puzzle_moves", Texts.language)
                    }
                    GameScoreDetail {
                        objectName: "puzzleDifficultyDetail"
                        x: details.width * 5 / 6 - width / 2
                        icon: "speed"
                        value: Texts.tr(view.controller.difficultyKey, Texts.language)
                        label: Texts.tr("sliding_puzzle_difficulty_label", Texts.language)
                    }
                }
            }
        }
        PlainLabel {
            objectName: "puzzleRank"
            Layout.fillWidth: true
            visible: view.controller.hasRank
            text: Texts.tr("puzzle_rank_position", Texts.language).replace("%s", view.controller.rank)
            horizontalAlignment: Text.AlignHCenter
            font: Theme.text.bodyLarge.font
            color: Theme.onSurfaceVariant
        }
        ThemedButton {
            objectName: "puzzlePlayAgain"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 240
            Layout.preferredHeight: 48
            focusPolicy: Qt.NoFocus
            iconName: "replay"
            text: Texts.tr("sliding_puzzle_play_again", Texts.language)
            onClicked: view.controller.playAgain()
        }
        ThemedButton {
            objectName: "puzzleChangeDifficulty"
            Layout.alignment: Qt.AlignHCenter
            focusPolicy: Qt.NoFocus
            kind: "text"
            text: Texts.tr("sliding_puzzle_change_difficulty", Texts.language)
            onClicked: view.controller.changeDifficulty()
        }
    }
}
