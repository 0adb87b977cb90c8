import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A text field checked when it is submitted: `validate(text)` returns an error text ("" when
// the text is fine; a blank error marks the field without words). Enter emits `submitted` only
// for a text that passes.
ColumnLayout {
    id: root

    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias maximumLength: input.maximumLength
    property var validate: function (text) { return "" }
    // What assistive technologies (and the walk's driver) call the field.
    property string accessibleName
    property string error

    signal submitted()

    function check() {
        error = validate(input.text)
        return error.length === 0
    }
    function forceActiveFocus() { input.forceActiveFocus() }

    spacing: 4

    AppTextField {
        id: input
        objectName: "validatedInput"
        Layout.fillWidth: true
        maximumLength: 200
        hasError: root.error.length > 0
        Accessible.name: root.accessibleName
        onTextEdited: root.error = ""
        onAccepted: {
            if (root.check())
                root.submitted()
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        visible: root.error.trim().length > 0
        text: root.error
        color: Theme.error
        font: Theme.text.bodySmall.font
        wrapMode: Text.WordWrap
    }
}
