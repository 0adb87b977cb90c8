pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The end of a game: the medallion (a trophy when won), the answer with its hint and cover, the
// rank, the score card, and play again, back to the menu or the leaderboard. The medallion pops
// in at once; the rest fades and slides in 400 ms later.
Item {
    id: view

    required property HangmanController controller
    readonly property color accent: controller.won ? "#FFD700" : Theme.error

    objectName: "hangmanComplete"

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 48)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 40, 480)
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.height - implicitHeight) / 2)
            spacing: 0

            Item {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 148
                Layout.preferredHeight: 148
                HaloDisc {
                    anchors.centerIn: parent
                    diameter: 108
                    blur: 20
                    color: Theme.fade(view.accent, 0.30)
                    scale: medallion.scale
                }
                Rectangle {
                    id: medallion
                    objectName: "hangmanMedallion"
                    anchors.centerIn: parent
                    width: 100
                    height: 100
                    radius: 50
                    color: Theme.fade(view.accent, 0.15)
                    border.width: 2
                    border.color: Theme.fade(view.accent, 0.45)
                    scale: 0
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: view.controller.won ? "emoji_events" : "menu_book"
                        size: 52
                        color: view.accent
                    }
                    NumberAnimation on scale {
                        from: 0
                        to: 1
                        duration: 800
                        easing.type: Easing.OutElastic
                        easing.amplitude: 1.0
                        easing.period: 0.4
                    }
                }
            }

            ColumnLayout {
                id: content
                objectName: "hangmanResultContent"
                Layout.fillWidth: true
                Layout.topMargin: 24
                spacing: 0
                // Rises from 15 % of its height below its place.
                property real rise: 1
                opacity: 0
                transform: Translate { y: content.rise * 0.15 * content.height }

                PlainLabel {
                    objectName: "hangmanResultTitle"
                    Layout.fillWidth: true
                    text: Texts.tr(view.controller.won ? "hangman_won" : "hangman_lost", Texts.language)
                    font.family: Theme.fontFamily
                    font.pixelSize: 24 * Theme.textScale
                    font.weight: Font.Bold
                    color: Theme.onSurface
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                PlainLabel {
                    objectName: "hangmanAnswer"
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    text: "\u201C" + view.controller.answer + "\u201D"
                    font.family: Theme.fontFamily
                    font.pixelSize: 20 * Theme.textScale
                    font.italic: true
                    color: Theme.onSurface
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                PlainLabel {
                    objectName: "hangmanResultHint"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    visible: view.controller.hint.length > 0
                    text: view.controller.hint
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                CachedBookCover {
                    objectName: "hangmanResultCover"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 16
                    Layout.preferredWidth: 70
                    Layout.preferredHeight: 100
                    visible: view.controller.coverUrl.length > 0
                    coverUrl: view.controller.coverUrl
                    borderRadius: 8
                    title: view.controller.answer
                }
                Rectangle {
                    objectName: "hangmanRankChip"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 16
                    visible: view.controller.hasRank
                    implicitWidth: rankRow.implicitWidth + 28
                    implicitHeight: 34
                    radius: 17
                    color: view.controller.newBest ? Theme.fade("#FFD700", 0.18)
                                                   : Theme.fade(Theme.primary, 0.10)
                    border.width: 1
                    border.color: view.controller.newBest ? Theme.fade("#FFB300", 0.6)
                                                          : Theme.fade(Theme.primary, 0.3)
                    RowLayout {
                        id: rankRow
                        anchors.centerIn: parent
                        spacing: 6
                        MaterialIcon {
                            name: view.controller.newBest ? "star" : "leaderboard"
                            size: 18
                            color: view.controller.newBest ? "#F59E0B" : Theme.primary
                        }
                        PlainLabel {
                            text: view.controller.newBest ? Texts.tr("hangman_new_best", Texts.language)
                                                          : view.controller.rankText
                            font: Theme.text.labelLarge.font
                            color: Theme.onSurface
                        }
                    }
                }
                ThemeCard {
                    objectName: "hangmanStats"
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    visible: view.controller.hasScore
                    implicitHeight: stats.implicitHeight + 24
                    ColumnLayout {
                        id: stats
                        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                                  leftMargin: 18; rightMargin: 18 }
                        spacing: 10
                        HangmanStatRow {
                            Layout.fillWidth: true
                            icon: "stars"
                            label: Texts.tr("hangman_score", Texts.language)
                            value: view.controller.scoreText
                        }
                        HangmanStatRow {
                            Layout.fillWidth: true
                            icon: "timer"
                            label: Texts.tr("hangman_time", Texts.language)
                            value: view.controller.timeText
                        }
                        HangmanStatRow {
                            Layout.fillWidth: true
                            icon: "close"
                            label: Texts.tr("hangman_errors", Texts.language)
                            value: view.controller.errorsText
                        }
                        HangmanStatRow {
                            Layout.fillWidth: true
                            icon: "lightbulb"
                            label: Texts.tr("hangman_hints", Texts.language)
                            value: view.controller.hintsText
                        }
                    }
                }
                ThemedButton {
                    objectName: "hangmanPlayAgain"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 24
                    Layout.minimumWidth: 220
                    Layout.preferredHeight: 48
                    focusPolicy: Qt.NoFocus
                    iconName: "replay"
                    text: Texts.tr("hangman_play_again", Texts.language)
                    onClicked: view.controller.playAgain()
                }
                ThemedButton {
                    objectName: "hangmanBackToMenu"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 10
                    Layout.minimumWidth: 220
                    Layout.preferredHeight: 48
                    focusPolicy: Qt.NoFocus
                    kind: "outlined"
                    iconName: "arrow_back"
                    text: Texts.tr("hangman_back_to_menu", Texts.language)
                    onClicked: view.controller.backToMenu()
                }
                ThemedButton {
                    objectName: "hangmanResultLeaderboard"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 10
                    Layout.minimumWidth: 220
                    Layout.preferredHeight: 48
                    focusPolicy: Qt.NoFocus
                    kind: "outlined"
                    iconName: "leaderboard"
                    text: Texts.tr("hangman_leaderboard", Texts.language)
                    onClicked: view.controller.showLeaderboard()
                }
            }
        }
    }

    SequentialAnimation {
        running: true
        PauseAnimation { duration: 400 }
        ParallelAnimation {
            NumberAnimation { target: content; property: "opacity"; to: 1; duration: 600; easing.type: Easing.OutCubic }
            NumberAnimation { target: content; property: "rise"; to: 0; duration: 600; easing.type: Easing.OutCubic }
        }
    }
}
