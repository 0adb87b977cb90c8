import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Vellumora.Ui

// The camera and what it is doing: starting, the preview with its frame (a spinner over it while
// a code is being used), or why the camera cannot be used, with retry and a field to paste the
// invite into instead.
Item {
    id: view

    property QrScanController controller: null
    readonly property bool failed: controller ? controller.errorText.length > 0 : false
    readonly property bool ready: controller ? controller.hasScanner && controller.cameraReady
                                             : false

    objectName: "scanContactView"

    Component.onCompleted: if (controller) controller.attachPreview(preview.videoSink)
    onControllerChanged: if (controller) controller.attachPreview(preview.videoSink)

    ColumnLayout {
        objectName: "cameraErrorState"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: view.failed
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 88
            implicitHeight: 88
            radius: 44
            color: Theme.errorContainer
            MaterialIcon {
                anchors.centerIn: parent
                name: "no_photography"
                size: 40
                color: Theme.error
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 4
            horizontalAlignment: Text.AlignHCenter
            text: Texts.tr("camera_error", Texts.language)
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            objectName: "cameraErrorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: view.controller ? view.controller.errorText : ""
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        ThemedButton {
            objectName: "cameraRetryBtn"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            iconName: "refresh"
            text: Texts.tr("retry", Texts.language)
            onClicked: view.controller.retry()
        }
        // Without a camera the invite can still be pasted or typed.
        FormTextField {
            id: typedCode
            objectName: "typedInviteCode"
            Layout.fillWidth: true
            Layout.topMargin: 16
            placeholderText: Texts.tr("scan_type_code_hint", Texts.language)
            onAccepted: view.controller.submitTyped(text)
        }
        ThemedButton {
            objectName: "typedInviteConnect"
            Layout.alignment: Qt.AlignHCenter
            kind: "outlined"
            iconName: "link"
            text: Texts.tr("invite_connect", Texts.language)
            enabled: typedCode.text.trim().length > 0
                     && !(view.controller && view.controller.processing)
            onClicked: view.controller.submitTyped(typedCode.text)
        }
    }

    ColumnLayout {
        objectName: "cameraLoading"
        anchors.centerIn: parent
        visible: !view.failed && !view.ready
        spacing: 16
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
        }
        PlainLabel {
            Layout.alignment: Qt.AlignHCenter
            text: Texts.tr("camera_loading", Texts.language)
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: !view.failed && view.ready
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            VideoOutput {
                id: preview
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectCrop
                visible: view.controller ? view.controller.scannerError.length === 0 : true
            }
            Rectangle {
                objectName: "scannerOverlay"
                anchors.centerIn: parent
                width: 250
                height: 250
                radius: 16
                color: "transparent"
                border.width: 3
                border.color: "white"
                visible: preview.visible
            }
            BusyIndicator {
                objectName: "scanProcessing"
                anchors.centerIn: parent
                visible: view.controller ? view.controller.processing : false
                running: visible
            }
            ColumnLayout {
                anchors.centerIn: parent
                visible: !preview.visible
                spacing: 8
                MaterialIcon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "photo_camera"
                    size: 40
                    color: Theme.error
                }
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: Texts.tr("camera_error", Texts.language)
                    font: Theme.text.titleMedium.font
                    color: Theme.onSurface
                }
                PlainLabel {
                    Layout.alignment: Qt.AlignHCenter
                    text: view.controller ? view.controller.scannerError : ""
                    font: Theme.text.bodySmall.font
                    color: Theme.onSurfaceVariant
                }
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.margins: 20
            horizontalAlignment: Text.AlignHCenter
            text: Texts.tr("scan_instruction", Texts.language)
            font: Theme.text.bodyLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
    }
}
