import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One book of another library's hub catalogue: the cover and details looked up online (or that
// none were found), adding it to the own library, and asking the library to lend it.
BottomSheet {
    id: sheet

    property HubBookSheetController book: null

    objectName: "hubBookSheet"
    startFraction: 0.75
    minFraction: 0.5
    maxFraction: 0.95

    Item {
        width: sheet.width
        height: sheet.height - 24

        ToolButton {
            objectName: "hubBookSheetClose"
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
                        BusyIndicator {
                            anchors.centerIn: parent
                            z: 2
                            visible: sheet.book !== null && sheet.book.loadingMetadata
                            running: visible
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
                            objectName: "hubBookSheetCover"
                            anchors.fill: parent
                            visible: sheet.book !== null && sheet.book.coverUrl.length > 0
                            coverUrl: sheet.book ? sheet.book.coverUrl : ""
                            borderRadius: 10
                            placeholder: null
                            errorView: null
                            title: sheet.book ? sheet.book.coverLabel : ""
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 6
                        PlainLabel {
                            objectName: "hubBookSheetTitle"
                            Layout.fillWidth: true
                            text: sheet.book ? sheet.book.title : ""
                            wrapMode: Text.WordWrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.text.titleLarge.font.pixelSize + 2
                            font.weight: Font.Bold
                            color: Theme.onSurface
                        }
                        PlainLabel {
                            objectName: "hubBookSheetAuthor"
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
                            objectName: "hubBookSheetIsbn"
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            visible: sheet.book !== null && sheet.book.isbn.length > 0
                            text: sheet.book ? "ISBN: " + sheet.book.isbn : ""
                            font.family: "monospace"
                            font.pixelSize: 13 * Theme.textScale
                            color: Theme.onSurfaceVariant
                        }
                        RowLayout {
                            objectName: "hubBookSheetLoading"
                            visible: sheet.book !== null && sheet.book.loadingMetadata
                            spacing: 8
                            BusyIndicator { implicitWidth: 16; implicitHeight: 16; running: parent.visible }
                            PlainLabel {
                                text: Texts.tr("catalog_loading_details", Texts.language)
                                font: Theme.text.bodySmall.font
                                color: Theme.onSurfaceVariant
                            }
                        }
                    }
                }
                PlainLabel {
                    objectName: "hubBookSheetSummary"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: sheet.book ? sheet.book.summary : ""
                    wrapMode: Text.WordWrap
                    lineHeight: 1.35
                    font: Theme.text.bodyLarge.font
                    color: Theme.onSurface
                }
                PlainLabel {
                    objectName: "hubBookSheetUnavailable"
                    Layout.fillWidth: true
                    visible: sheet.book !== null && sheet.book.detailsUnavailable
                    text: Texts.tr("catalog_details_unavailable", Texts.language)
                    wrapMode: Text.WordWrap
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurfaceVariant
                }
                Item { Layout.preferredHeight: 12 }
            }
        }

        Rectangle {
            id: bar
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: actions.implicitHeight + 28
            color: Theme.pageBackground
            Rectangle {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 1
                color: Theme.divider.color
            }
            ColumnLayout {
                id: actions
                anchors { left: parent.left; right: parent.right; top: parent.top
                          leftMargin: 20; rightMargin: 20; topMargin: 14 }
                spacing: 10
                ThemedButton {
                    objectName: "hubBookSheetOwned"
                    Layout.fillWidth: true
                    visible: sheet.book !== null && sheet.book.alreadyOwned
                    enabled: false
                    iconName: "check_circle"
                    text: Texts.tr("catalog_already_in_library", Texts.language)
                }
                ThemedButton {
                    objectName: "hubBookSheetAdd"
                    Layout.fillWidth: true
                    visible: sheet.book !== null && !sheet.book.alreadyOwned
                    enabled: sheet.book !== null && !sheet.book.adding
                    iconName: sheet.book && sheet.book.adding ? "" : "add"
                    text: Texts.tr("catalog_add_to_library", Texts.language)
                    onClicked: sheet.book.add()
                    BusyIndicator {
                        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                        width: 18; height: 18
                        visible: sheet.book !== null && sheet.book.adding
                        running: visible
                    }
                }
                ThemedButton {
                    objectName: "hubBookSheetBorrow"
                    Layout.fillWidth: true
                    visible: sheet.book !== null && sheet.book.showBorrow
                    kind: "outlined"
                    enabled: sheet.book !== null && !sheet.book.requesting
                    iconName: sheet.book && sheet.book.requesting ? "" : "swap_horiz"
                    text: Texts.tr("request_to_borrow", Texts.language)
                    onClicked: sheet.book.requestBorrow()
                    BusyIndicator {
                        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                        width: 18; height: 18
                        visible: sheet.book !== null && sheet.book.requesting
                        running: visible
                    }
                }
            }
        }
    }
}
