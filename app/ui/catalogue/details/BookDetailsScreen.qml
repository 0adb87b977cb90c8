pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One book of the catalogue: the cover header, title and author, the actions with the book's
// loans, the metadata card, the audiobook block, the summary, the book's notes and the private
// switch. Back (button, key or gesture) goes through the controller, which closes with whether
// something changed.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property BookDetailsController controller:
        page ? page.controller as BookDetailsController : null
    readonly property var book: controller ? controller.book : ({})
    // The page's cover header stands in for the shell's top bar.
    readonly property bool ownTopBar: true
    readonly property real collapse: Math.min(1, Math.max(0, flick.contentY / (header.height - 56)))

    objectName: "bookDetailsScreen"
    focus: true
    background: Rectangle { color: Theme.pageBackground }

    Keys.onBackPressed: (event) => { event.accepted = true; screen.controller.back() }
    Keys.onEscapePressed: (event) => { event.accepted = true; screen.controller.back() }

    BusyIndicator {
        objectName: "bookDetailsLoading"
        anchors.centerIn: parent
        running: visible
        visible: screen.controller !== null && !screen.controller.loaded
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: screen.controller !== null && screen.controller.loaded
        contentWidth: width
        contentHeight: column.y + column.height + 48
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        BookDetailsHeader {
            id: header
            controller: screen.controller
            width: flick.width
            height: 400
            // Pulled down past the top: the backdrop grows with the pull.
            stretch: Math.max(0, -flick.contentY)
        }

        ColumnLayout {
            id: column
            anchors.top: header.bottom
            anchors.topMargin: 24
            x: Math.max(24, (flick.width - width) / 2)
            width: Math.min(flick.width - 48, 760)
            spacing: 0

            PlainLabel {
                objectName: "bookTitle"
                Layout.fillWidth: true
                text: screen.book.title ?? ""
                font.family: Theme.text.headlineMedium.font.family
                font.pixelSize: Theme.text.headlineMedium.font.pixelSize
                font.weight: Font.ExtraBold
                color: Theme.onSurface
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.Heading
            }
            PlainLabel {
                objectName: "bookAuthor"
                Layout.fillWidth: true
                Layout.topMargin: 8
                visible: (screen.book.author ?? "").length > 0
                text: screen.book.author ?? ""
                font: Theme.text.titleMedium.font
                color: Theme.primary
                wrapMode: Text.WordWrap
            }

            BookDetailsActions {
                Layout.fillWidth: true
                Layout.topMargin: 24
                controller: screen.controller
            }

            BookMetadataCard {
                Layout.fillWidth: true
                Layout.topMargin: 32
                controller: screen.controller
            }

            AudioSection {
                Layout.fillWidth: true
                Layout.topMargin: 16
                section: screen.controller ? screen.controller.audio : null
            }

            PlainLabel {
                Layout.fillWidth: true
                Layout.topMargin: 32
                visible: (screen.book.summary ?? "").length > 0
                text: Texts.tr("book_summary", Texts.language)
                font.family: Theme.text.titleMedium.font.family
                font.pixelSize: Theme.text.titleMedium.font.pixelSize
                font.bold: true
                color: Theme.onSurface
                Accessible.role: Accessible.Heading
            }
            PlainLabel {
                objectName: "bookSummary"
                Layout.fillWidth: true
                Layout.topMargin: 12
                visible: (screen.book.summary ?? "").length > 0
                text: screen.book.summary ?? ""
                font: Theme.text.bodyLarge.font
                lineHeight: 1.6
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }

            BookNotesSection {
                Layout.fillWidth: true
                Layout.topMargin: 40
                visible: notesPage !== null
                notesPage: screen.controller ? screen.controller.notes : null
                bookTitle: screen.book.title ?? ""
            }

            ThemeCard {
                Layout.fillWidth: true
                Layout.topMargin: 32
                visible: screen.controller !== null && screen.controller.showPrivateSwitch
                implicitHeight: privateRow.implicitHeight + 24

                RowLayout {
                    id: privateRow
                    anchors.fill: parent
                    anchors.margins: 12
                    anchors.leftMargin: 16
                    spacing: 16

                    MaterialIcon {
                        name: screen.book.isPrivate ? "visibility_off" : "visibility"
                        color: screen.book.isPrivate ? Theme.error : Theme.onSurfaceVariant
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr("book_private", Texts.language)
                            font: Theme.text.titleSmall.font
                            color: Theme.onSurface
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: Texts.tr("book_private_desc", Texts.language)
                            font: Theme.text.bodySmall.font
                            color: Theme.onSurfaceVariant
                            wrapMode: Text.WordWrap
                        }
                    }
                    Switch {
                        objectName: "bookPrivateSwitch"
                        checked: screen.book.isPrivate ?? false
                        onToggled: screen.controller.setPrivate(checked)
                    }
                }
            }
        }
    }

    // The bar that stays when the header has scrolled away.
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: Theme.pageBackground
        opacity: screen.collapse >= 1 ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }

        PlainLabel {
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
            anchors.leftMargin: 64
            anchors.rightMargin: 16
            text: screen.book.title ?? ""
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Theme.outlineVariant
        }
    }

    RoundButton {
        objectName: "bookDetailsBack"
        x: 8
        y: 5
        width: 46
        height: 46
        flat: true
        PlainToolTip { text: Texts.tr("back", Texts.language); delay: 1000 }
        Accessible.name: Texts.tr("back", Texts.language)
        background: Rectangle {
            radius: 23
            color: screen.collapse >= 1 ? "transparent"
                                        : Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.26)
        }
        contentItem: MaterialIcon {
            name: "arrow_back"
            color: screen.collapse >= 1 ? Theme.onSurface : "white"
        }
        onClicked: screen.controller.back()
    }

    BookDetailsPrompts {
        controller: screen.controller
    }
}
