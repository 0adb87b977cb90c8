import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The avatar as it will look: the mascot on its background colour, or the image service's
// picture cut to a circle on a light disc, with a spinner while it loads and an icon when it
// cannot be shown.
Item {
    id: preview

    required property AvatarCustomizerController controller

    objectName: "avatarPreview"
    implicitWidth: 200
    implicitHeight: 200

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: preview.controller.previewIsMascot ? preview.controller.mascotBackground : "#F5F5F5"
        border.width: 1
        border.color: Theme.fade(Theme.onSurface, 0.08)
    }
    Image {
        objectName: "avatarMascot"
        anchors.fill: parent
        visible: preview.controller.previewIsMascot
        source: visible ? "image://badge/mascot?size=" + Math.round(width * Screen.devicePixelRatio)
                        : ""
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }
    CoverImage {
        id: picture
        objectName: "avatarPicture"
        anchors.fill: parent
        visible: !preview.controller.previewIsMascot
        coverUrl: visible ? preview.controller.previewUrl : ""
        radius: width / 2
        fit: "cover"
    }
    BusyIndicator {
        anchors.centerIn: parent
        width: 40
        height: 40
        running: picture.visible && picture.status === CoverImage.Loading
        visible: running
    }
    MaterialIcon {
        objectName: "avatarPreviewError"
        anchors.centerIn: parent
        visible: picture.visible && picture.status === CoverImage.Error
        name: "error_outline"
        size: 40
        color: "#9E9E9E"
    }
}
