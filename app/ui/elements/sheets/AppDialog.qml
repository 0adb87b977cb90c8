pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A dialog that ends with a value, without a nested event loop: `finished(value)` follows every
// close. Kinds: "alert" (one confirming button, value `confirmValue`, true unless set), "choice"
// (`options`: a list of {value, label}; the chosen value), "form" (one text field, validated on
// submit; its trimmed text; `fieldLabel` names the field above it). `extraText` adds a flat
// button in the error colour before the others that ends with `extraValue` (a removal beside a
// form's save). Cancelling, or a tap outside, ends with undefined. A non-dismissible
// dialog closes only through its buttons. `body` takes further items under the message (a
// tickbox, a summary).
Dialog {
    id: dialog

    property string kind: "alert"
    property string message
    property string confirmText: Texts.tr("ok", Texts.language)
    property string cancelText: Texts.tr("cancel", Texts.language)
    property bool showCancel: kind !== "alert"
    property bool dismissible: true
    // The confirming button in the error colour, for a step that removes something.
    property bool destructive: false
    property var options: []
    // Form: the field's start text, hint, length limit and check (returns an error text or "").
    property alias fieldText: field.text
    property alias fieldHint: field.placeholderText
    property alias maximumLength: field.maximumLength
    property string fieldLabel
    property var validate: function (text) { return text.trim().length > 0 ? "" : " " }
    property string extraText
    property var extraValue
    property var outcome: undefined
    property var confirmValue: true
    property alias body: extras.data

    signal finished(var value)

    function finish(value) {
        outcome = value
        close()
    }
    function submit() {
        if (kind === "form") {
            if (!field.check())
                return
            finish(field.text.trim())
        } else {
            finish(confirmValue)
        }
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 420)
    modal: true
    closePolicy: dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose
    onAboutToShow: {
        outcome = undefined
        field.error = ""
    }
    onOpened: if (kind === "form") field.forceActiveFocus()
    onClosed: finished(outcome)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }

    background: Rectangle {
        radius: 20
        color: Theme.surface
    }

    header: PlainLabel {
        text: dialog.title
        visible: text.length > 0
        padding: 24
        bottomPadding: 0
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
        wrapMode: Text.WordWrap
    }

    contentItem: ColumnLayout {
        spacing: 12

        PlainLabel {
            Layout.fillWidth: true
            visible: dialog.message.length > 0
            text: dialog.message
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        PlainLabel {
            Layout.fillWidth: true
            visible: dialog.kind === "form" && dialog.fieldLabel.length > 0
            text: dialog.fieldLabel
            font: Theme.text.labelMedium.font
            color: Theme.primary
        }
        ValidatedTextField {
            id: field
            objectName: "dialogField"
            Layout.fillWidth: true
            visible: dialog.kind === "form"
            validate: dialog.validate
            accessibleName: dialog.fieldLabel.length > 0 ? dialog.fieldLabel : dialog.title
            onSubmitted: dialog.submit()
        }
        ColumnLayout {
            id: extras
            Layout.fillWidth: true
            spacing: 0
            visible: children.length > 0
        }
        Repeater {
            model: dialog.kind === "choice" ? dialog.options : []
            delegate: ItemDelegate {
                id: option
                required property var modelData
                Layout.fillWidth: true
                text: modelData.label
                contentItem: PlainLabel {
                    text: option.text
                    font: option.font
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: dialog.finish(modelData.value)
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "dialogExtra"
            visible: dialog.extraText.length > 0
            kind: "text"
            ink: Theme.error
            text: dialog.extraText
            onClicked: dialog.finish(dialog.extraValue)
        }
        ThemedButton {
            objectName: "dialogCancel"
            visible: dialog.showCancel
            kind: "text"
            text: dialog.cancelText
            onClicked: dialog.finish(undefined)
        }
        ThemedButton {
            objectName: "dialogConfirm"
            visible: dialog.kind !== "choice"
            // The theme's filled button; a destructive confirmation in the error colour.
            tint: dialog.destructive ? Theme.error : "transparent"
            text: dialog.confirmText
            onClicked: dialog.submit()
        }
    }
}
