pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// "Lend to whom?": a drop-down of the borrower contacts and connected libraries the dialog's
// controller loaded, or, with nobody yet, a name to add a borrower by. Lending answers true (the
// controller holds the choice); cancelling or dismissing answers none.
Dialog {
    id: dialog

    property LoanDialogController controller: null
    property var outcome: undefined
    readonly property bool loading: controller ? controller.loading : true
    readonly property int count: controller ? controller.recipients.count : 0

    signal finished(var value)

    objectName: "loanDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 420, 440)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: outcome = undefined
    onClosed: finished(outcome)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }

    header: RowLayout {
        spacing: 12
        Rectangle {
            Layout.leftMargin: 24
            Layout.topMargin: 24
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            radius: 20
            color: Theme.fade(Theme.primary, 0.12)
            MaterialIcon { anchors.centerIn: parent; name: "outbox"; size: 22; color: Theme.primary }
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.rightMargin: 24
            text: Texts.tr("lend_book_title", Texts.language)
            textFormat: Text.PlainText
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        Item {
            objectName: "loanDialogLoading"
            Layout.fillWidth: true
            Layout.preferredHeight: 100
            visible: dialog.loading
            BusyIndicator { anchors.centerIn: parent; running: parent.visible }
        }
        Label {
            Layout.fillWidth: true
            visible: !dialog.loading && dialog.count > 0
            text: Texts.tr("select_contact_lend", Texts.language)
            textFormat: Text.PlainText
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: !dialog.loading && dialog.count > 0
            spacing: 4
            Label {
                Layout.leftMargin: 4
                text: Texts.tr("filter_borrowers", Texts.language)
                textFormat: Text.PlainText
                font: Theme.text.labelMedium.font
                color: picker.activeFocus ? Theme.primary : Theme.onSurfaceVariant
            }
            ComboBox {
                id: picker
                objectName: "loanRecipientPicker"
                Accessible.name: Texts.tr("filter_borrowers", Texts.language)
                Layout.fillWidth: true
                implicitHeight: 52
                model: dialog.controller ? dialog.controller.recipients : null
                textRole: "label"
                valueRole: "iconName"
                currentIndex: dialog.controller ? dialog.controller.selectedIndex : -1
                onActivated: index => dialog.controller.selectedIndex = index
                background: Rectangle {
                    radius: 10
                    color: Theme.fade(Theme.onSurface, Theme.dark ? 0.06 : 0.035)
                    border.width: picker.activeFocus ? 2 : 1
                    border.color: picker.activeFocus ? Theme.primary : Theme.outline
                }
                contentItem: RowLayout {
                    spacing: 8
                    readonly property bool chosen: picker.currentIndex >= 0
                    MaterialIcon {
                        Layout.leftMargin: 14
                        visible: parent.chosen
                        name: parent.chosen ? (picker.currentValue ?? "") : ""
                        size: 20
                        color: Theme.primary
                    }
                    PlainLabel {
                        objectName: "loanRecipientChosen"
                        Layout.fillWidth: true
                        Layout.leftMargin: parent.chosen ? 0 : 14
                        text: parent.chosen ? picker.currentText : "—"
                        elide: Text.ElideRight
                        font: Theme.text.bodyLarge.font
                        color: parent.chosen ? Theme.onSurface : Theme.onSurfaceVariant
                    }
                }
                delegate: ItemDelegate {
                    id: entry
                    required property string label
                    required property string iconName
                    required property int index
                    objectName: "loanRecipient_" + index
                    width: ListView.view ? ListView.view.width : picker.width
                    highlighted: picker.highlightedIndex === index
                    contentItem: RowLayout {
                        spacing: 8
                        MaterialIcon { name: entry.iconName; size: 20; color: Theme.primary }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: entry.label
                            elide: Text.ElideRight
                            font: Theme.text.bodyLarge.font
                            color: Theme.onSurface
                        }
                    }
                }
            }
        }
        RowLayout {
            objectName: "loanDuration"
            Layout.fillWidth: true
            visible: !dialog.loading && dialog.count > 0 && dialog.controller !== null
                     && dialog.controller.perBookDuration
            spacing: 10
            MaterialIcon { name: "timer"; size: 22; color: Theme.primary }
            Label {
                Layout.fillWidth: true
                text: Texts.tr("loan_duration_this_loan", Texts.language)
                textFormat: Text.PlainText
                font: Theme.text.bodyMedium.font
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            SpinBox {
                objectName: "loanDurationDays"
                from: 1
                to: 365
                editable: true
                value: dialog.controller ? dialog.controller.durationDays : 21
                onValueModified: dialog.controller.durationDays = value
                textFromValue: (value, locale) => Texts.plural("days_count", value, Texts.language)
                valueFromText: (text, locale) => parseInt(text)
            }
        }
        RowLayout {
            objectName: "noBorrowersFound"
            Layout.fillWidth: true
            visible: !dialog.loading && dialog.count === 0
            spacing: 10
            MaterialIcon { name: "person_off"; size: 22; color: Theme.onSurfaceVariant }
            Label {
                Layout.fillWidth: true
                text: Texts.tr("no_borrowers_found", Texts.language)
                textFormat: Text.PlainText
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        // Nobody to lend to yet: the borrower is made here from a name.
        ColumnLayout {
            objectName: "newBorrower"
            Layout.fillWidth: true
            visible: !dialog.loading && dialog.count === 0
            spacing: 8
            ContactFormField {
                id: borrowerName
                objectName: "newBorrowerName"
                Layout.fillWidth: true
                caption: Texts.tr("new_borrower_name", Texts.language)
                iconName: "person_add"
                error: dialog.controller && dialog.controller.borrowerErrorKey.length > 0
                       ? Texts.tr(dialog.controller.borrowerErrorKey, Texts.language) : ""
                onAccepted: dialog.controller.addBorrower(borrowerName.text)
            }
            Button {
                objectName: "newBorrowerAdd"
                Layout.alignment: Qt.AlignRight
                enabled: dialog.controller !== null && !dialog.controller.addingBorrower
                text: Texts.tr("add_borrower", Texts.language)
                onClicked: dialog.controller.addBorrower(borrowerName.text)
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "loanDialogCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: {
                dialog.outcome = undefined
                dialog.close()
            }
        }
        ThemedButton {
            objectName: "loanDialogLend"
            enabled: dialog.controller !== null && dialog.controller.canLend
            text: Texts.tr("lend_btn", Texts.language)
            onClicked: {
                dialog.outcome = true
                dialog.close()
            }
        }
    }
}
