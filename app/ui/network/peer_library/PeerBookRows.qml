pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Another library's books as rows: a small cover, the title (with a "new" badge), the author and,
// when borrowing is on, the borrow button of the book's request state.
Item {
    id: rows

    required property PeerLibraryController controller

    ListView {
        id: view
        objectName: "peerBookRows"
        anchors.fill: parent
        clip: true
        topMargin: 4
        bottomMargin: 16
        model: rows.controller.books
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        onContentYChanged: {
            rows.controller.handleBodyScroll(contentY + topMargin)
            if (count > 0 && contentHeight - contentY - height <= 200)
                rows.controller.loadMore()
        }

        delegate: ItemDelegate {
            id: entry
            required property int index
            required property string title
            required property string author
            required property string listCoverUrl
            required property string accessibleName
            required property bool isNew
            required property string borrowLabel
            required property bool borrowEnabled

            objectName: "peerBookRow"
            width: view.width
            height: 84
            leftPadding: 16
            rightPadding: 16
            onClicked: rows.controller.openBook(index)

            contentItem: RowLayout {
                spacing: 14

                CachedBookCover {
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 60
                    coverUrl: entry.listCoverUrl
                    usePeerCache: true
                    borderRadius: 4
                    title: entry.accessibleName
                    fallbackTappable: true
                    onFallbackTapped: rows.controller.reloadCover(entry.index)
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        PlainLabel {
                            objectName: "peerBookRowTitle"
                            Layout.fillWidth: true
                            text: entry.title
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Theme.text.titleMedium.font
                            color: Theme.onSurface
                        }
                        Rectangle {
                            visible: entry.isNew
                            implicitWidth: newLabel.implicitWidth + 10
                            implicitHeight: newLabel.implicitHeight + 4
                            radius: 4
                            color: "#E53935"
                            PlainLabel {
                                id: newLabel
                                anchors.centerIn: parent
                                text: Texts.tr("badge_new", Texts.language).toUpperCase()
                                color: "white"
                                font.family: Theme.fontFamily
                                font.pixelSize: 10
                                font.weight: Font.Bold
                            }
                        }
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: entry.author.length > 0 ? entry.author : Texts.tr("unknown_author", Texts.language)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurfaceVariant
                    }
                }
                Button {
                    id: borrow
                    objectName: "peerBookRowBorrow"
                    visible: rows.controller.canBorrowBooks
                    enabled: entry.borrowEnabled
                    flat: !entry.borrowEnabled
                    highlighted: entry.borrowEnabled
                    text: Texts.tr(entry.borrowLabel, Texts.language)
                    contentItem: ButtonLabel { button: borrow }
                    onClicked: rows.controller.borrowRow(entry.index)
                }
            }

            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                          leftMargin: 16; rightMargin: 16 }
                visible: entry.index < view.count - 1
                height: 1
                color: Theme.divider.color
            }
        }
    }

    // Under the last rows while more books are on their way.
    BusyIndicator {
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom
                  bottomMargin: 12 }
        width: 32
        height: 32
        visible: rows.controller.hasMore && view.count > 0 && view.atYEnd
        running: visible
    }
}
