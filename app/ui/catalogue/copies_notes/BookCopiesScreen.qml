pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The copies of one book: numbered cards with status, price and notes, the sheet that adds or
// edits a copy, and the confirmation before one is deleted.
Page {
    id: screen

    property RoutePage page
    property AppRouter router
    readonly property BookCopiesController controller:
        page ? page.controller as BookCopiesController : null

    readonly property bool ownTopBar: true

    objectName: "bookCopiesScreen"
    title: controller ? controller.bookTitle : ""
    background: PageGradient {}

    header: Item {
        implicitHeight: 56
        HeaderGradient { anchors.fill: parent; Accessible.ignored: true }
        RowLayout {
            anchors { fill: parent; leftMargin: 4; rightMargin: 4 }
            spacing: 4
            ToolButton {
                objectName: "copiesBack"
                PlainToolTip { text: Texts.tr("back", Texts.language) }
                Accessible.name: Texts.tr("back", Texts.language)
                contentItem: MaterialIcon { name: "arrow_back"; color: "white" }
                onClicked: if (screen.router) screen.router.pop()
            }
            PlainLabel {
                objectName: "copiesTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: screen.title
                elide: Text.ElideRight
                maximumLineCount: 1
                // Smaller before it is cut: the bar keeps one line at the largest text size.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 16
                color: "white"
                font: Theme.text.titleLarge.font
            }
            // Balances the back button, so that the title stays centred.
            Item { Layout.preferredWidth: 48 }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: screen.controller !== null && screen.controller.loading
        running: visible
    }

    ColumnLayout {
        objectName: "copiesEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 360)
        visible: screen.controller !== null && !screen.controller.loading
                 && screen.controller.rows.length === 0
        spacing: 12
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "library_books"
            size: 72
            color: Theme.fade(Theme.onSurface, 0.3)
        }
        PlainLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Texts.tr("no_copies_found", Texts.language)
            font: Theme.text.titleLarge.font
            color: Theme.fade(Theme.onSurface, 0.6)
        }
        PlainLabel {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Texts.tr("add_copy_hint", Texts.language)
            color: Theme.fade(Theme.onSurface, 0.6)
        }
    }

    ListView {
        id: list
        objectName: "copiesList"
        width: Math.min(parent.width - 32, 720)
        anchors { top: parent.top; bottom: parent.bottom; horizontalCenter: parent.horizontalCenter
                  bottomMargin: addButton.band }
        clip: addButton.band > 0
        topMargin: 20
        bottomMargin: Math.max(16, addButton.clearance) // clear of the add button
        visible: screen.controller !== null && screen.controller.rows.length > 0
        spacing: 12
        model: screen.controller ? screen.controller.rows : []
        delegate: Item {
            id: card
            required property var modelData
            required property int index
            width: ListView.view.width
            implicitHeight: row.implicitHeight + 32

            ThemeShadow {
                anchors.fill: parent
                kind: "subtleShadow"
                cornerRadius: 14
            }
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Theme.surface
                border.width: 1
                border.color: Theme.divider.color
            }
            RowLayout {
                id: row
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                spacing: 14
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    radius: 22
                    color: card.modelData.temporary ? "#FB8C00" : Theme.primary
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: card.modelData.temporary ? "schedule" : "menu_book"
                        color: "white"
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 6
                    PlainLabel {
                        Layout.fillWidth: true
                        text: card.modelData.title
                        font: Theme.text.titleMedium.font
                        color: Theme.onSurface
                    }
                    Rectangle {
                        objectName: "copyStatusBadge"
                        implicitWidth: statusText.implicitWidth + 20
                        implicitHeight: 24
                        radius: 12
                        color: Theme.fade(Theme.primary, 0.1)
                        PlainLabel {
                            id: statusText
                            anchors.centerIn: parent
                            text: card.modelData.statusLabel
                            font: Theme.text.labelMedium.font
                            color: Theme.primaryInk
                        }
                    }
                    PlainLabel {
                        visible: text !== ""
                        text: card.modelData.priceText
                        font: Theme.text.titleSmall.font
                        color: Theme.primary
                        // A copy's price is set in the banner colour, whatever that is.
                        property bool colorsByDesign: true
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        visible: card.modelData.notes !== ""
                        text: card.modelData.notes
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        wrapMode: Text.WordWrap
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurfaceVariant
                    }
                }
                ToolButton {
                    objectName: "copyMenuButton"
                    Accessible.name: Texts.tr("more_actions", Texts.language)
                    Layout.alignment: Qt.AlignTop
                    contentItem: MaterialIcon { name: "more_vert"; color: Theme.onSurfaceVariant }
                    onClicked: menu.open()
                    Menu {
                        id: menu
                        MenuItem {
                            text: Texts.tr("edit", Texts.language)
                            icon.name: "edit"
                            onTriggered: screen.controller.openSheet(card.index)
                        }
                        MenuItem {
                            text: Texts.tr("delete", Texts.language)
                            palette.windowText: Theme.error
                            onTriggered: screen.controller.deleteRow(card.index)
                        }
                    }
                }
            }
        }
    }

    FloatingActionButton {
        id: addButton
        objectName: "addCopyFab"
        anchors { right: parent.right; bottom: parent.bottom }
        name: Texts.tr("add_copy", Texts.language)
        onClicked: screen.controller.openSheet(-1)
    }

    Popup {
        id: sheet
        objectName: "copySheet"
        parent: Overlay.overlay
        modal: true
        visible: screen.controller !== null && screen.controller.sheetOpen
        width: parent ? Math.min(parent.width, 560) : 360
        x: parent ? (parent.width - width) / 2 : 0
        height: Math.min(implicitHeight, parent ? parent.height - 24 : implicitHeight)
        y: parent ? parent.height - height : 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        padding: 20
        topPadding: 12
        font.family: Theme.fontFamily
        onClosed: if (screen.controller && screen.controller.sheetOpen)
                      screen.controller.cancelSheet()
        background: Rectangle {
            color: Theme.background
            radius: 20
            // Only the top corners are rounded: the panel rises from the bottom edge.
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: parent.radius
                color: parent.color
            }
        }
        contentItem: ColumnLayout {
            objectName: "copySheetContent"
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                Button {
                    flat: true
                    text: Texts.tr("cancel", Texts.language)
                    onClicked: screen.controller.cancelSheet()
                }
                PlainLabel {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.controller ? screen.controller.sheetTitle : ""
                    font.bold: true
                }
                Button {
                    objectName: "saveCopyButton"
                    flat: true
                    font.bold: true
                    text: Texts.tr("save", Texts.language)
                    onClicked: screen.controller.saveSheet()
                }
            }
            PlainLabel {
                text: Texts.tr("copy_status", Texts.language)
                font: Theme.text.labelLarge.font
                color: Theme.onSurfaceVariant
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: screen.controller ? screen.controller.sheetStatusOptions : []
                    delegate: AppChip {
                        required property var modelData
                        checkable: true
                        checked: modelData.selected
                        text: modelData.label
                        onClicked: screen.controller.sheetStatus = modelData.value
                    }
                }
            }
            FormTextField {
                objectName: "copyPriceField"
                Layout.fillWidth: true
                visible: screen.controller !== null && screen.controller.commerceEnabled
                placeholderText: Texts.tr("price_label", Texts.language)
                suffix: screen.controller ? " " + screen.controller.currency : ""
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                error: screen.controller && screen.controller.priceInvalid ? " " : ""
                text: screen.controller ? screen.controller.sheetPrice : ""
                onEdited: value => screen.controller.sheetPrice = value
            }
            FormTextField {
                Layout.fillWidth: true
                placeholderText: Texts.tr("acquisition_date", Texts.language)
                text: screen.controller ? screen.controller.sheetDate : ""
                Component.onCompleted: input.readOnly = true
                MouseArea { anchors.fill: parent; onClicked: datePicker.open() }
            }
            FormTextField {
                Layout.fillWidth: true
                multiline: true
                lines: 3
                placeholderText: Texts.tr("notes_label", Texts.language)
                text: screen.controller ? screen.controller.sheetNotes : ""
                onEdited: value => screen.controller.sheetNotes = value
            }
        }
    }

    BookDatePickerDialog {
        id: datePicker
        first: new Date(1900, 0, 1)
        last: new Date()
        initial: new Date()
        onFinished: value => {
            if (value !== undefined && value !== null)
                screen.controller.setSheetDate(value)
        }
    }

    AppDialog {
        id: deleteDialog
        objectName: "deleteCopyDialog"
        property int serial: 0
        kind: "alert"
        showCancel: true
        destructive: true
        title: Texts.tr("delete_copy_title", Texts.language)
        message: Texts.tr("delete_copy_confirm", Texts.language)
        confirmText: Texts.tr("delete_copy_btn", Texts.language)
        onFinished: value => {
            if (value === true)
                screen.controller.prompts.answer(serial, true)
            else
                screen.controller.prompts.dismiss(serial)
        }
    }

    Connections {
        target: screen.controller ? screen.controller.prompts : null
        function onRequested(serial, kind) {
            if (kind !== "deleteCopy") {
                screen.controller.prompts.dismiss(serial)
                return
            }
            deleteDialog.serial = serial
            deleteDialog.open()
        }
    }
}
