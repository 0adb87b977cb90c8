import QtQuick
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// A library's avatar: its picture in a circle on a tint of its colour; the first letter of its
// name on the full colour while the picture loads, when it fails or when there is none. A picture
// from the network comes through the cover loader (bounded in size and time); only our own
// pictures are loaded as they are.
Item {
    id: avatar

    property url source
    property string initial: "?"
    property color color: Theme.primary
    property real size: 36
    readonly property bool fromNetwork: String(source).startsWith("http")
    readonly property bool pictureShown: fromNetwork ? networkPicture.status === CoverImage.Ready
                                                     : picture.status === Image.Ready

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: avatar.pictureShown ? Theme.fade(avatar.color, 0.15) : avatar.color
    }
    PlainLabel {
        objectName: "libraryAvatarInitial"
        anchors.centerIn: parent
        visible: !avatar.pictureShown
        text: avatar.initial
        color: "white"
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(avatar.size * 0.42)
        font.weight: Font.Bold
    }
    CoverImage {
        id: networkPicture
        objectName: "libraryAvatarPicture"
        anchors.fill: parent
        coverUrl: avatar.fromNetwork ? String(avatar.source) : ""
        radius: width / 2
        fit: "cover"
        // Asked for only while shown; it paints nothing until the picture is there.
        visible: avatar.fromNetwork
    }
    Image {
        id: picture
        anchors.fill: parent
        source: avatar.fromNetwork ? "" : avatar.source
        sourceSize: Qt.size(avatar.size * 2, avatar.size * 2)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: false
    }
    // The circle the picture is cut to (the disc above is translucent behind a picture).
    Rectangle {
        id: circle
        anchors.fill: parent
        radius: width / 2
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        visible: !avatar.fromNetwork && avatar.pictureShown
        source: picture
        maskSource: circle
    }
}
