import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One field of the contact and borrowing forms: its caption, the input with a leading icon, and
// the message of a failed check under it.
ColumnLayout {
    id: field

    property string caption
    property string iconName
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias inputMethodHints: input.inputMethodHints
    property alias error: input.error
    property alias multiline: input.multiline
    property alias lines: input.lines
    default property alias trailing: input.trailing

    signal edited(string text)
    signal accepted()

    spacing: 6

    Label {
        Layout.leftMargin: 4
        text: field.caption
        textFormat: Text.PlainText
        font: Theme.text.labelLarge.font
        color: input.input.activeFocus ? Theme.primary : Theme.onSurfaceVariant
    }
    FormTextField {
        id: input
        objectName: field.objectName + "Box"
        Layout.fillWidth: true
        accessibleName: field.caption
        leading: MaterialIcon {
            visible: field.iconName.length > 0
            width: visible ? 36 : 0
            name: field.iconName
            size: 20
            color: input.input.activeFocus ? Theme.primary : Theme.onSurfaceVariant
        }
        onEdited: value => field.edited(value)
        onAccepted: field.accepted()
    }
}
