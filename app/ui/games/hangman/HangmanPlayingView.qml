pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A game: the drawing, a dot per wrong guess allowed, the hints, the word and the keyboard.
Item {
    id: view

    required property HangmanController controller

    objectName: "hangmanPlaying"

    ColumnLayout {
        anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter
                  topMargin: 8; bottomMargin: 12 }
        width: Math.min(parent.width - 24, 720)
        spacing: 0

        HangmanDrawing {
            objectName: "hangmanDrawing"
            Layout.fillWidth: true
            Layout.preferredHeight: 160
            errors: view.controller.errors
            mode: view.controller.visualMode
            ink: Theme.onSurface
            accent: Theme.error
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.preferredHeight: 32
            spacing: 0
            Row {
                objectName: "hangmanErrorDots"
                spacing: 5
                Repeater {
                    model: view.controller.maxErrors
                    delegate: Rectangle {
                        required property int index
                        readonly property bool spent: index < view.controller.errors
                        width: 10
                        height: 10
                        radius: 5
                        color: spent ? Theme.error : Theme.surfaceVariant
                        border.width: 1.5
                        border.color: spent ? Theme.error : Theme.fade(Theme.outline, 0.3)
                        Behavior on color { ColorAnimation { duration: 200 } }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: hintButton
                objectName: "hangmanHint"
                visible: view.controller.hintButtonShown
                enabled: view.controller.canTakeHint
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                implicitHeight: 32
                implicitWidth: hintRow.implicitWidth + 24
                Accessible.name: Texts.tr("hangman_hints", Texts.language)
                onClicked: view.controller.useHint()
                background: Rectangle {
                    radius: 16
                    color: hintButton.enabled ? Theme.fade(Theme.primary, hintButton.hovered ? 0.16 : 0.10)
                                              : Theme.fade(Theme.onSurface, 0.07)
                }
                contentItem: Item {
                    RowLayout {
                        id: hintRow
                        anchors.centerIn: parent
                        spacing: 4
                        MaterialIcon {
                            name: "lightbulb"
                            size: 16
                            color: hintButton.enabled ? Theme.primary : Theme.fade(Theme.onSurface, 0.38)
                        }
                        PlainLabel {
                            objectName: "hangmanHintsLeft"
                            text: view.controller.hintsLeft
                            font: Theme.text.labelLarge.font
                            color: hintButton.enabled ? Theme.primary : Theme.fade(Theme.onSurface, 0.38)
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            visible: view.controller.textHintShown || view.controller.coverHintShown
            spacing: 12
            CachedBookCover {
                objectName: "hangmanCoverHint"
                visible: view.controller.coverHintShown
                Layout.preferredWidth: 60
                Layout.preferredHeight: 80
                coverUrl: visible ? view.controller.coverUrl : ""
                borderRadius: 8
                blurSigma: 15
            }
            PlainLabel {
                objectName: "hangmanTextHint"
                Layout.fillWidth: true
                visible: view.controller.textHintShown
                text: view.controller.hint
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.italic: true
                color: Theme.secondary
                wrapMode: Text.WordWrap
                horizontalAlignment: view.controller.coverHintShown ? Text.AlignLeft : Text.AlignHCenter
            }
        }
        Item { Layout.preferredHeight: 12 }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: word.implicitHeight
            HangmanWordDisplay {
                id: word
                objectName: "hangmanWord"
                anchors.centerIn: parent
                width: parent.width
                chars: view.controller.word
            }
        }
        HangmanKeyboard {
            objectName: "hangmanKeyboard"
            Layout.fillWidth: true
            Layout.topMargin: 12
            model: view.controller.keyboard
            onGuessed: (key) => view.controller.guess(key)
        }
    }
}
