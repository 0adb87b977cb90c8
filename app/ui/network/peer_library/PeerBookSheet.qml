import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One book of another library: cover, title, author, publisher and year, ISBN and summary, and
// the borrow button at the bottom. Ends with "borrow" or nothing.
BottomSheet {
    id: sheet

    property PeerBookSheetController book: null

    objectName: "peerBookSheet"
    startFraction: 0.75
    minFraction: 0.5
    maxFraction: 0.95

    Item {
        width: sheet.width
        height: sheet.height - 24

        ToolButton {
            objectName: "peerBookSheetClose"
            anchors { top: parent.top; right: parent.right; rightMargin: 8; topMargin: -20 }
            z: 2
            PlainToolTip { text: Texts.tr("close", Texts.language) }
            Accessible.name: Texts.tr("close", Texts.language)
            contentItem: MaterialIcon { name: "close"; color: Theme.onSurfaceVariant }
            onClicked: sheet.close()
        }

        ScrollView {
            id: scroll
            anchors { top: parent.top; left: parent.left; right: parent.right; bottom: bar.top }
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroll.availableWidth - 40
                x: 20
                spacing: 16

                Item { Layout.preferredHeight: 12 }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 18

                    Item {
                        Layout.preferredWidth: 120
                        Layout.preferredHeight: 180
                        Layout.alignment: Qt.AlignTop
                        ThemeShadow {
                            anchors.fill: parent
                            kind: "cardShadow"
                            cornerRadius: 10
                        }
                        SeedHueCover {
                            anchors.fill: parent
                            radius: 10
                            title: sheet.book ? sheet.book.title : ""
                            author: sheet.book ? sheet.book.author : ""
                            seed: sheet.book ? sheet.book.seed : 0
                            showText: !cover.loaded
                        }
                        CachedBookCover {
                            id: cover
                            objectName: "peerBookSheetCover"
                            anchors.fill: parent
                            visible: sheet.book !== null && sheet.book.coverUrl.length > 0
                            coverUrl: sheet.book ? sheet.book.coverUrl : ""
                            usePeerCache: true
                            borderRadius: 10
                            placeholder: null
                            errorView: null
                            title: sheet.book ? sheet.book.coverLabel : ""
                            fallbackTappable: true
                            onFallbackTapped: if (sheet.book) sheet.book.reloadCover()
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 6
                        PlainLabel {
                            objectName: "peerBookSheetTitle"
                            Layout.fillWidth: true
                            text: sheet.book ? sheet.book.title : ""
                            wrapMode: Text.WordWrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.text.titleLarge.font.pixelSize + 2
                            font.weight: Font.Bold
                            color: Theme.onSurface
                        }
                        PlainLabel {
                            objectName: "peerBookSheetAuthor"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: sheet.book ? sheet.book.author : ""
                            wrapMode: Text.WordWrap
                            font: Theme.text.titleMedium.font
                            color: Theme.primary
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: sheet.book ? sheet.book.publisherLine : ""
                            wrapMode: Text.WordWrap
                            font: Theme.text.bodyMedium.font
                            color: Theme.onSurfaceVariant
                        }
                        PlainLabel {
                            objectName: "peerBookSheetIsbn"
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            visible: sheet.book !== null && sheet.book.isbn.length > 0
                            text: sheet.book ? "ISBN: " + sheet.book.isbn : ""
                            font.family: "monospace"
                            font.pixelSize: 13 * Theme.textScale
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
                PlainLabel {
                    objectName: "peerBookSheetSummary"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: sheet.book ? sheet.book.summary : ""
                    wrapMode: Text.WordWrap
                    lineHeight: 1.35
                    font: Theme.text.bodyLarge.font
                    color: Theme.onSurface
                }
                Item { Layout.preferredHeight: 12 }
            }
        }

        Rectangle {
            id: bar
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            visible: sheet.book !== null && sheet.book.showBorrow
            height: visible ? 76 : 0
            color: Theme.pageBackground
            Rectangle {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 1
                color: Theme.divider.color
            }
            ThemedButton {
                id: borrow
                objectName: "peerBookSheetBorrow"
                anchors { fill: parent; leftMargin: 20; rightMargin: 20; topMargin: 14
                          bottomMargin: 14 }
                enabled: sheet.book !== null && sheet.book.borrowEnabled
                text: sheet.book ? Texts.tr(sheet.book.borrowKey, Texts.language) : ""
                iconName: sheet.book ? sheet.book.borrowIcon : "swap_horiz"
                onClicked: sheet.finish("borrow")
            }
        }
    }
}
