pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The action area of a book's page: edit and copies, metadata refresh and delete, the quick copy
// row, the book's loans, and the loan buttons its copies allow. Edit is the page's one filled
// action; the loan buttons are outlined.
ColumnLayout {
    id: area

    required property BookDetailsController controller
    readonly property var actions: controller ? controller.actions : ({})

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        ThemedButton {
            objectName: "editBookButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            iconName: "edit"
            text: Texts.tr("menu_edit", Texts.language)
            ToolTip.visible: hovered
            ToolTip.delay: 1000
            ToolTip.text: Texts.tr("menu_edit", Texts.language)
            onClicked: area.controller.edit()
        }
        ThemedButton {
            objectName: "manageCopiesButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            kind: "outlined"
            iconName: "library_books"
            text: Texts.tr("menu_copies_short", Texts.language)
                  + ((area.actions.showCopiesBadge ?? false) ? "  ·  " + area.actions.copyCount : "")
            ToolTip.visible: hovered
            ToolTip.delay: 1000
            ToolTip.text: Texts.tr("menu_manage_copies", Texts.language)
            onClicked: area.controller.manageCopies()
        }
    }

    // Right-aligned; where the window is too narrow for both, refresh goes onto a second line
    // rather than pushing the page past its right margin. Laid out from the right: delete comes
    // first.
    Flow {
        objectName: "bookDetailsMinorActions"
        Layout.fillWidth: true
        Layout.topMargin: 4
        layoutDirection: Qt.RightToLeft
        spacing: 4

        ThemedButton {
            id: deleteButton
            objectName: "deleteBookButton"
            kind: "text"
            enabled: area.actions.deleteEnabled ?? false
            iconName: "delete_outline"
            text: Texts.tr("menu_delete", Texts.language)
            palette.buttonText: "#E64A19"
            onClicked: area.controller.confirmDelete()
            // Disabled buttons take no hover: the tooltip listens on its own.
            HoverHandler { id: deleteHover }
            PlainToolTip {
                text: area.actions.deleteTooltip ?? ""
                visible: deleteHover.hovered && text.length > 0
            }
        }
        ThemedButton {
            objectName: "refreshMetadataButton"
            kind: "text"
            visible: area.actions.showRefresh ?? false
            enabled: !(area.actions.refreshing ?? false)
            iconName: (area.actions.refreshing ?? false) ? "hourglass_top" : "refresh"
            text: Texts.tr("refresh_metadata_title", Texts.language)
            onClicked: area.controller.refreshMetadata()
        }
    }

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 8
        visible: area.actions.quickCopies ?? false
        spacing: 12

        RoundButton {
            objectName: "quickRemoveCopy"
            icon.source: ""
            text: "−"
            flat: true
            ToolTip.visible: hovered
            ToolTip.delay: 1000
            ToolTip.text: Texts.tr("delete_copy_title", Texts.language)
            onClicked: area.controller.quickRemoveCopy()
        }
        PlainLabel {
            text: area.actions.quickCopiesText ?? ""
            font: Theme.text.labelLarge.font
            color: Theme.onSurface
        }
        RoundButton {
            objectName: "quickAddCopy"
            text: "+"
            flat: true
            ToolTip.visible: hovered
            ToolTip.delay: 1000
            ToolTip.text: Texts.tr("add_copy_title", Texts.language)
            onClicked: area.controller.quickAddCopy()
        }
    }

    Repeater {
        model: area.controller ? area.controller.loanRows : []
        delegate: BookLoanRow {
            required property var modelData
            required property int index
            Layout.fillWidth: true
            Layout.topMargin: index === 0 ? 12 : 6
            row: modelData
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 12
        visible: (area.actions.lend ?? false) || (area.actions.sell ?? false)
        spacing: 12
        ThemedButton {
            objectName: "lendBookButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            visible: area.actions.lend ?? false
            enabled: !(area.actions.lendBusy ?? false)
            kind: "outlined"
            iconName: "outbox"
            text: Texts.tr("lend_book_btn", Texts.language)
            onClicked: area.controller.lend()
        }
        ThemedButton {
            objectName: "sellBookButton"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            visible: area.actions.sell ?? false
            enabled: !(area.actions.sellBusy ?? false)
            kind: "outlined"
            iconName: "sell"
            text: Texts.tr("sell_book_btn", Texts.language)
            onClicked: area.controller.sell()
        }
    }
    ThemedButton {
        objectName: "returnBookButton"
        Layout.fillWidth: true
        Layout.topMargin: 12
        visible: area.actions["return"] ?? false
        kind: "outlined"
        iconName: "assignment_return"
        text: Texts.tr("return_book_btn", Texts.language)
        onClicked: area.controller.returnBook()
    }
    ThemedButton {
        objectName: "borrowBookButton"
        Layout.fillWidth: true
        Layout.topMargin: 12
        visible: area.actions.borrow ?? false
        kind: "outlined"
        iconName: "person_add_alt"
        text: Texts.tr("borrow_from_contact_btn", Texts.language)
        onClicked: area.controller.borrow()
    }
    ThemedButton {
        objectName: "giveBackBookButton"
        Layout.fillWidth: true
        Layout.topMargin: 12
        visible: area.actions.giveBack ?? false
        kind: "outlined"
        iconName: "keyboard_return"
        text: Texts.tr("give_back_book_btn", Texts.language)
        onClicked: area.controller.giveBack()
    }
}
