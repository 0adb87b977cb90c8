import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import Vellumora.Ui

// The viewfinder of a cover photo: the camera's picture in a portrait frame, a spinner until the
// camera is ready, then the shutter; cancelling (or closing the sheet) takes no photo.
ColumnLayout {
    id: body

    property CameraShot controller: null
    readonly property bool ready: controller ? controller.ready : false
    readonly property bool capturing: controller ? controller.capturing : false

    objectName: "cameraShotSheet"
    spacing: 16

    Component.onCompleted: if (controller) controller.attachPreview(preview.videoSink)
    onControllerChanged: if (controller) controller.attachPreview(preview.videoSink)

    PlainLabel {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        text: Texts.tr("cover_take_photo", Texts.language)
        font.family: Theme.text.titleLarge.font.family
        font.pixelSize: Theme.text.titleLarge.font.pixelSize
        font.weight: Font.Bold
        color: Theme.onSurface
        Accessible.role: Accessible.Heading
    }

    Rectangle {
        objectName: "cameraShotFrame"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Math.min(body.width - 48, 300)
        Layout.preferredHeight: Layout.preferredWidth * 4 / 3
        radius: 16
        clip: true
        color: "#101010"

        VideoOutput {
            id: preview
            anchors.fill: parent
            fillMode: VideoOutput.PreserveAspectCrop
        }
        ColumnLayout {
            objectName: "cameraShotLoading"
            anchors.centerIn: parent
            visible: !body.ready || body.capturing
            spacing: 12
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                running: parent.visible
            }
            PlainLabel {
                Layout.alignment: Qt.AlignHCenter
                visible: !body.ready && !body.capturing
                text: Texts.tr("camera_loading", Texts.language)
                font: Theme.text.bodyMedium.font
                color: "white"
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 24
        Layout.rightMargin: 24
        Layout.bottomMargin: 8
        spacing: 12

        ThemedButton {
            objectName: "cameraShotCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: if (body.controller) body.controller.cancel()
        }
        Item { Layout.fillWidth: true }
        ThemedButton {
            objectName: "cameraShotShutter"
            iconName: "photo_camera"
            text: Texts.tr("cover_take_photo_short", Texts.language)
            enabled: body.ready && !body.capturing
            onClicked: body.controller.capture()
        }
    }
}
