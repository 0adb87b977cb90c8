import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The cover header of a book's page: the blurred, darkened cover over a generated one, and the
// cover itself in the middle; tapping the cover opens its options.
Item {
    id: header

    required property BookDetailsController controller
    property real stretch: 0
    readonly property var book: controller ? controller.book : ({})

    clip: false

    Item {
        id: backdrop
        // Over-scroll grows the backdrop upwards and zooms it.
        y: -header.stretch
        width: parent.width
        height: parent.height + header.stretch
        clip: true
        Accessible.ignored: true

        BookGeneratedCover {
            anchors.fill: parent
            title: ""
            author: ""
            showIcon: false
            seed: header.book.id ?? 0
        }
        Image {
            objectName: "bookHeaderBackdrop"
            anchors.fill: parent
            source: header.controller ? header.controller.headerBlurUrl : ""
            fillMode: Image.PreserveAspectCrop
            smooth: true
            asynchronous: true
            visible: status === Image.Ready
        }
        // Without a backdrop yet the generated cover is dimmed the same way.
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.4)
            visible: !header.controller || header.controller.headerBlurUrl.length === 0
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 80
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Theme.fade(Theme.pageBackground, 0.85) }
            }
        }
    }

    Item {
        id: hero
        objectName: "bookHeroCover"
        width: 200
        height: 300
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 12

        ThemeShadow {
            anchors.fill: parent
            kind: "elevatedShadow"
            cornerRadius: 8
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            clip: true
            color: "transparent"

            BookGeneratedCover {
                anchors.fill: parent
                title: header.book.title ?? ""
                author: header.book.author ?? ""
                seed: header.book.id ?? 0
            }
            Image {
                objectName: "bookCoverImage"
                anchors.fill: parent
                source: header.controller ? header.controller.coverSource : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
                Accessible.name: header.book.title ?? ""
                Accessible.role: Accessible.Graphic
            }
        }
        Rectangle {
            visible: header.book.uploadFailed ?? false
            anchors { top: parent.top; right: parent.right; margins: 8 }
            width: 32
            height: 32
            radius: 16
            color: Qt.rgba(0, 0, 0, 0.55)
            MaterialIcon { anchors.centerIn: parent; name: "warning"; size: 20; color: Theme.error }
            ToolTip.visible: warnHover.hovered
            ToolTip.text: header.book.uploadFailedText ?? ""
            Accessible.name: header.book.uploadFailedText ?? ""
            HoverHandler { id: warnHover }
        }
        MouseArea {
            objectName: "bookCoverTap"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: header.controller.openCoverOptions()
        }
    }
}
