import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The library's face: the mascot on its coloured disc, or the image service's picture (a grey
// person until it loads), in a ring of the theme's colour, with a pencil that edits it.
Item {
    id: avatarItem

    // {mascot, background, url}
    property var avatar: ({})
    signal editRequested()

    implicitWidth: 140
    implicitHeight: 140
    Accessible.role: Accessible.Graphic
    Accessible.name: Texts.tr("profile_avatar", Texts.language)

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: avatarItem.avatar.mascot === true ? avatarItem.avatar.background
                                                  : (Theme.dark ? "#3f3f46" : "#e5e7eb")
        border.width: 4
        border.color: Theme.primary

        Image {
            objectName: "profileMascot"
            anchors.fill: parent
            anchors.margins: 4
            visible: avatarItem.avatar.mascot === true
            source: visible ? "image://badge/mascot?size=" + Math.round(width * Screen.devicePixelRatio)
                            : ""
            fillMode: Image.PreserveAspectCrop
            smooth: true
        }
        CoverImage {
            id: picture
            objectName: "profilePicture"
            anchors.fill: parent
            anchors.margins: 4
            visible: avatarItem.avatar.mascot !== true
            coverUrl: visible ? (avatarItem.avatar.url || "") : ""
            radius: width / 2
            fit: "cover"
        }
        MaterialIcon {
            anchors.centerIn: parent
            visible: picture.visible && picture.status !== CoverImage.Ready
            name: "person"
            size: 60
            color: "#9ca3af"
        }
    }

    RoundButton {
        objectName: "profileEditAvatar"
        anchors { right: parent.right; bottom: parent.bottom }
        width: 40
        height: 40
        Accessible.name: Texts.tr("tooltip_edit_avatar", Texts.language)
        PlainToolTip { text: Texts.tr("tooltip_edit_avatar", Texts.language) }
        background: Rectangle { radius: 20; color: Theme.primary; border.width: 3; border.color: Theme.surface }
        contentItem: MaterialIcon { name: "edit"; size: 18; color: "white" }
        onClicked: avatarItem.editRequested()
    }
}
