pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One member book of a collection: its cover, title, author and edition, the chip that switches
// it between owned and wanted, and a menu with the same switch and the removal. A tap opens the
// book; a swipe towards the start asks before the book leaves the collection, and the tile goes
// back in place unless it does.
SwipeDelegate {
    id: tile

    required property CollectionDetailController controller
    required property var bookId
    required property string title
    required property string author
    required property string coverUrl
    required property string coverTitle
    required property string details
    required property bool owned

    // Green and orange deep enough to read on their own tint (5:1).
    readonly property color ownedColor: Theme.dark ? "#81C784" : "#256D2A"
    readonly property color wantedColor: Theme.dark ? "#FFB74D" : "#A63A00"
    readonly property string statusText: owned ? Texts.tr("status_owned", Texts.language)
                                               : Texts.tr("status_wanted", Texts.language)

    objectName: "collection_book_" + bookId
    padding: 12
    hoverEnabled: true
    swipe.enabled: !controller.busy
    Accessible.name: title
    onClicked: tile.controller.openBook(tile.bookId)

    swipe.left: null
    swipe.right: Rectangle {
        width: tile.width
        height: tile.height
        radius: 16
        color: Theme.error
        MaterialIcon {
            anchors { right: parent.right; rightMargin: 28; verticalCenter: parent.verticalCenter }
            name: "delete_outline"
            color: "white"
        }
    }
    swipe.transition: Transition { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    swipe.onCompleted: tile.controller.confirmRemoval(tile.bookId)

    Connections {
        target: tile.controller
        function onSwipeSettled(bookId) {
            if (bookId === tile.bookId)
                tile.swipe.close()
        }
    }

    background: Rectangle {
        radius: 16
        color: tile.hovered ? Qt.tint(Theme.card.background, Theme.fade(Theme.primary, 0.04))
                            : Theme.card.background
        border.width: 1
        border.color: Theme.outlineVariant
    }

    contentItem: RowLayout {
        spacing: 14

        CachedBookCover {
            Layout.preferredWidth: 50
            Layout.preferredHeight: 75
            Layout.alignment: Qt.AlignVCenter
            coverUrl: tile.coverUrl
            title: tile.coverTitle
            borderRadius: 6
            opacity: tile.owned ? 1 : 0.75
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3
            PlainLabel {
                objectName: "collectionBookTitle"
                Layout.fillWidth: true
                text: tile.title
                font.family: Theme.fontFamily
                font.pixelSize: 15 * Theme.textScale
                font.weight: Font.Bold
                // A wanted book's title in grey, still readable (4:1 and more).
                color: tile.owned ? Theme.onSurface : Theme.fade(Theme.onSurface, 0.72)
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: tile.author.length > 0
                text: tile.author
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: tile.details.length > 0
                text: tile.details
                font: Theme.text.bodySmall.font
                color: Theme.fade(Theme.onSurfaceVariant, 0.8)
                elide: Text.ElideRight
            }
            AbstractButton {
                id: chip
                objectName: "statusChip"
                Layout.topMargin: 6
                implicitHeight: 28
                implicitWidth: chipRow.implicitWidth + 20
                enabled: !tile.controller.busy
                Accessible.name: tile.statusText
                onClicked: tile.controller.toggleOwned(tile.bookId)
                PlainToolTip {
                    text: tile.statusText
                    visible: chip.hovered
                    delay: 600
                }
                background: Rectangle {
                    radius: 14
                    color: Theme.fade(tile.owned ? tile.ownedColor : tile.wantedColor,
                                      chip.pressed ? 0.22 : 0.12)
                    border.width: 1
                    border.color: Theme.fade(tile.owned ? tile.ownedColor : tile.wantedColor, 0.35)
                }
                contentItem: Item {
                    RowLayout {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 4
                        MaterialIcon {
                            name: tile.owned ? "check" : "bookmark_border"
                            size: 15
                            color: tile.owned ? tile.ownedColor : tile.wantedColor
                        }
                        PlainLabel {
                            text: tile.statusText
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: tile.owned ? tile.ownedColor : tile.wantedColor
                        }
                    }
                }
            }
        }

        ToolButton {
            objectName: "collectionBookMenuButton"
            Layout.alignment: Qt.AlignTop
            Accessible.name: Texts.tr("more_actions", Texts.language)
            contentItem: MaterialIcon { name: "more_vert"; color: Theme.onSurfaceVariant }
            onClicked: menu.open()

            Menu {
                id: menu
                y: parent.height
                MenuItem {
                    objectName: "toggle"
                    height: 44
                    enabled: !tile.controller.busy
                    onTriggered: tile.controller.toggleOwned(tile.bookId)
                    contentItem: RowLayout {
                        spacing: 12
                        MaterialIcon {
                            name: tile.owned ? "bookmark_border" : "check"
                            size: 20
                            color: tile.owned ? tile.wantedColor : tile.ownedColor
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: tile.owned ? Texts.tr("status_wanted", Texts.language)
                                             : Texts.tr("status_owned", Texts.language)
                            font: Theme.text.bodyMedium.font
                            color: Theme.onSurface
                        }
                    }
                }
                MenuItem {
                    objectName: "remove"
                    height: 44
                    enabled: !tile.controller.busy
                    onTriggered: tile.controller.confirmRemoval(tile.bookId)
                    contentItem: RowLayout {
                        spacing: 12
                        MaterialIcon { name: "remove_circle_outline"; size: 20; color: Theme.error }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr("remove_from_collection", Texts.language)
                            font: Theme.text.bodyMedium.font
                            color: Theme.error
                        }
                    }
                }
            }
        }
    }
}
