pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The player of one audiobook: while it loads a spinner; when nothing can be streamed a card that
// sends the user to the audiobook's page; when loading failed the error with the same way out;
// otherwise the header with the speed menu, the progress bar with its times, the transport
// controls and, for several chapters, the chapter selector. A long press asks to search again.
ThemeCard {
    id: card

    required property AudioPlayerController controller
    readonly property bool failed: controller !== null && controller.errorKind.length > 0
    readonly property bool loading: controller !== null && !failed && !controller.initialized

    signal longPressed()

    objectName: "audioPlayer"
    implicitHeight: (failed ? errorBody.implicitHeight : loading ? loadingRow.implicitHeight
                                                                 : body.implicitHeight) + 32

    // Below the controls: a press that no control takes.
    MouseArea {
        anchors.fill: parent
        onPressAndHold: card.longPressed()
    }

    RowLayout {
        id: loadingRow
        objectName: "audioPlayerLoading"
        visible: card.loading
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12
        BusyIndicator {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            running: card.loading
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("audio_loading", Texts.language)
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
        }
    }

    AudioPlayerError {
        id: errorBody
        visible: card.failed
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        controller: card.controller
    }

    ColumnLayout {
        id: body
        visible: !card.failed && !card.loading
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 4

        AudioPlayerHeader {
            Layout.fillWidth: true
            controller: card.controller
        }

        Slider {
            id: progress
            objectName: "audioProgress"
            Layout.fillWidth: true
            Layout.topMargin: 8
            from: 0
            to: card.controller ? card.controller.sliderMax : 1
            value: card.controller ? card.controller.sliderValue : 0
            onMoved: card.controller.seek(value)
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            PlainLabel {
                objectName: "audioPosition"
                text: card.controller ? card.controller.positionText : ""
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
            Item { Layout.fillWidth: true }
            PlainLabel {
                objectName: "audioDuration"
                text: card.controller ? card.controller.durationText : ""
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
        }

        AudioPlayerControls {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            controller: card.controller
        }

        AudioChapterSelector {
            Layout.fillWidth: true
            Layout.topMargin: 8
            visible: card.controller !== null && card.controller.showChapters
            controller: card.controller
        }
    }

    ChapterListSheet {
        controller: card.controller
    }
}
