pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Borrowing a book from a contact: whom from, the ISBN (scanned or typed, then looked up), title
// and author, what the look-up found, and the confirm button.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property BorrowBookController controller:
        page ? page.controller as BorrowBookController : null
    readonly property bool ownTopBar: true
    readonly property bool busy: controller !== null && controller.loading
    readonly property var preview: controller ? controller.preview : ({})
    readonly property var existing: controller ? controller.existing : ({})
    readonly property color teal: "#00897B"

    objectName: "borrowBookScreen"
    background: PageGradient {}

    header: LoansPageBar {
        title: Texts.tr("borrow_book_title", Texts.language)
        onBack: screen.controller.back()
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        visible: screen.controller !== null

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 32, 600)
            x: (scroll.availableWidth - width) / 2
            spacing: 14

            Item { Layout.preferredHeight: 6 }

            LoansCard {
                objectName: "lenderCard"
                Layout.fillWidth: true
                implicitHeight: 76
                RowLayout {
                    anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                    spacing: 14
                    Rectangle {
                        Layout.preferredWidth: 44
                        Layout.preferredHeight: 44
                        radius: 22
                        color: Theme.fade(screen.teal, 0.14)
                        MaterialIcon { anchors.centerIn: parent; name: "person"; color: screen.teal }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: Texts.tr("borrowing_from", Texts.language)
                            textFormat: Text.PlainText
                            font: Theme.text.labelMedium.font
                            color: Theme.onSurfaceVariant
                        }
                        PlainLabel {
                            objectName: "lenderName"
                            Layout.fillWidth: true
                            text: screen.controller ? screen.controller.lenderName : ""
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: 17
                            font.weight: Font.Bold
                            color: Theme.onSurface
                        }
                    }
                }
            }

            ThemedButton {
                objectName: "scanIsbnButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                kind: "outlined"
                enabled: !screen.busy
                iconName: "qr_code_scanner"
                text: Texts.tr("scan_isbn_barcode", Texts.language)
                onClicked: screen.controller.scan()
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider.color }
                Label {
                    text: Texts.tr("or_manual_entry", Texts.language)
                    textFormat: Text.PlainText
                    font: Theme.text.bodySmall.font
                    color: Theme.onSurfaceVariant
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider.color }
            }

            ContactFormField {
                objectName: "borrowIsbnField"
                Layout.fillWidth: true
                caption: "ISBN"
                iconName: "pin"
                inputMethodHints: Qt.ImhDigitsOnly
                text: screen.controller ? screen.controller.isbn : ""
                onEdited: value => screen.controller.isbn = value
                onAccepted: screen.controller.submitIsbn(text)
                ToolButton {
                    objectName: "searchIsbnButton"
                    PlainToolTip { text: Texts.tr("tooltip_search_isbn", Texts.language) }
                    Accessible.name: Texts.tr("tooltip_search_isbn", Texts.language)
                    contentItem: MaterialIcon { name: "search"; color: Theme.primary }
                    onClicked: screen.controller.search()
                }
            }
            ContactFormField {
                objectName: "borrowTitleField"
                Layout.fillWidth: true
                caption: Texts.tr("title_label", Texts.language)
                iconName: "menu_book"
                text: screen.controller ? screen.controller.title : ""
                error: screen.controller ? screen.controller.titleError : ""
                onEdited: value => screen.controller.title = value
            }
            ContactFormField {
                objectName: "borrowAuthorField"
                Layout.fillWidth: true
                caption: Texts.tr("author_label", Texts.language)
                iconName: "person_outline"
                text: screen.controller ? screen.controller.author : ""
                onEdited: value => screen.controller.author = value
            }

            Rectangle {
                objectName: "bookPreviewCard"
                Layout.fillWidth: true
                visible: screen.preview.title !== undefined
                implicitHeight: previewRow.implicitHeight + 24
                radius: 14
                color: Theme.fade(Theme.primaryContainer, 0.3)
                RowLayout {
                    id: previewRow
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                    spacing: 14
                    Rectangle {
                        Layout.preferredWidth: 60
                        Layout.preferredHeight: 90
                        radius: 6
                        color: "#E0E0E0"
                        clip: true
                        MaterialIcon {
                            anchors.centerIn: parent
                            visible: cover.status !== CoverImage.Ready
                            name: "menu_book"
                            size: 32
                            color: "#9E9E9E"
                        }
                        CoverImage {
                            id: cover
                            objectName: "borrowPreviewCover"
                            anchors.fill: parent
                            coverUrl: screen.preview.coverUrl ?? ""
                            fit: "cover"
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        RowLayout {
                            spacing: 6
                            MaterialIcon { name: "check_circle"; size: 18; color: Theme.ink("#2E7D32") }
                            Label {
                                text: Texts.tr("book_found", Texts.language)
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: 14
                                font.weight: Font.Bold
                                color: Theme.ink("#2E7D32")
                            }
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: screen.preview.title ?? ""
                            font.family: Theme.fontFamily
                            font.pixelSize: 16
                            font.weight: Font.Bold
                            color: Theme.onSurface
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: screen.preview.author ?? ""
                            elide: Text.ElideRight
                            font: Theme.text.bodyMedium.font
                            color: Theme.onSurfaceVariant
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: screen.preview.details ?? ""
                            elide: Text.ElideRight
                            font: Theme.text.bodySmall.font
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }

            Rectangle {
                objectName: "existingBookAlert"
                Layout.fillWidth: true
                visible: screen.existing.title !== undefined
                implicitHeight: existingRow.implicitHeight + 24
                radius: 12
                color: Theme.dark ? Qt.rgba(0.13, 0.59, 0.95, 0.16) : "#E3F2FD"
                border.width: 1.5
                border.color: "#1E88E5"
                RowLayout {
                    id: existingRow
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                    spacing: 12
                    MaterialIcon { Layout.alignment: Qt.AlignTop; name: "info"; size: 24; color: "#1E88E5" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            Layout.fillWidth: true
                            text: Texts.tr("isbn_already_exists", Texts.language)
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: Font.Bold
                            color: Theme.onSurface
                            wrapMode: Text.WordWrap
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: (screen.existing.title ?? "")
                                  + ((screen.existing.author ?? "").length > 0 ? " — " + screen.existing.author : "")
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.WordWrap
                        }
                        Label {
                            Layout.fillWidth: true
                            text: Texts.tr("borrow_copy_added_to_existing", Texts.language)
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            color: "#1E88E5"
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }

            PlainLabel {
                objectName: "borrowErrorText"
                Layout.fillWidth: true
                visible: screen.controller !== null && screen.controller.errorText.length > 0
                horizontalAlignment: Text.AlignHCenter
                text: screen.controller ? screen.controller.errorText : ""
                wrapMode: Text.WordWrap
                font: Theme.text.bodyMedium.font
                color: Theme.error
            }

            ThemedButton {
                id: confirmButton
                objectName: "confirmBorrowButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 52
                tint: screen.teal
                enabled: !screen.busy
                iconName: screen.busy ? "" : "library_add"
                text: screen.busy ? "" : Texts.tr("confirm_borrow", Texts.language)
                onClicked: screen.controller.confirm()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: screen.busy
                    running: visible
                }
            }

            Item { Layout.preferredHeight: 24 }
        }
    }
}
