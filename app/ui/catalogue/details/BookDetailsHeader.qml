pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The cover header of a book's page: the blurred, darkened cover over a generated one, and the
// cover itself in the middle; tapping the cover opens its options. Both cover views are made
// again for every cover version, so a replaced file shows at once.
Item {
    id: header

    required property BookDetailsController controller
    property real stretch: 0
    readonly property var book: controller ? controller.book : ({})
    readonly property int version: controller ? controller.coverVersion : 0
    // The real cover lies over the generated one: its texts step aside.
    property bool heroLoaded: false

    Item {
        // Over-scroll grows the backdrop upwards.
        y: -header.stretch
        width: parent.width
        height: parent.height + header.stretch
        clip: true
        Accessible.ignored: true

        GeneratedCover {
            anchors.fill: parent
            title: header.book.title ?? ""
            bookId: header.book.id ?? null
            showText: false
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
        // Without a backdrop yet the generated cover is veiled the same way.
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
        GeneratedCover {
            anchors.fill: parent
            radius: 8
            title: header.book.title ?? ""
            author: header.book.author ?? ""
            bookId: header.book.id ?? null
            showText: !header.heroLoaded
        }
        // One cover view per cover version: a new version builds it again.
        Repeater {
            model: [header.version]
            delegate: CachedBookCover {
                objectName: "bookCoverImage"
                width: 200
                height: 300
                coverUrl: header.controller ? header.controller.coverUrl : ""
                borderRadius: 8
                title: header.book.title ?? ""
                placeholder: null
                errorView: null
                onLoadedChanged: header.heroLoaded = loaded
                Component.onCompleted: header.heroLoaded = loaded
            }
        }
        CoverUploadWarningBadge {
            visible: header.book.uploadFailed ?? false
            anchors { top: parent.top; right: parent.right; margins: 8 }
        }
        MouseArea {
            objectName: "bookCoverTap"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: header.controller.openCoverOptions()
        }
    }
}
