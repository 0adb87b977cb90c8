import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A field of the feedback form: its label with an icon, the input (one line or several) on the
// theme's input box, and the message of a failed check under it.
ColumnLayout {
    id: field

    property string label
    property string hint
    property string iconName
    property string error
    property int lines: 1
    property string text

    signal edited(string text)

    spacing: 6

    RowLayout {
        spacing: 6
        MaterialIcon {
            visible: field.iconName.length > 0
            name: field.iconName
            size: 18
            color: Theme.primary
        }
        PlainLabel {
            text: field.label
            font: Theme.text.labelLarge.font
            color: Theme.onSurface
        }
    }
    TextArea {
        id: input
        objectName: "fieldInput"
        Layout.fillWidth: true
        Layout.minimumHeight: Math.max(48, field.lines * font.pixelSize * 1.5 + topPadding + bottomPadding)
        text: field.text
        placeholderText: field.hint
        placeholderTextColor: Theme.input.hint.color
        wrapMode: TextEdit.Wrap
        // The hint wraps in a field of several lines; in a one-line field it is set smaller
        // rather than cut.
        Component.onCompleted: {
            for (let i = 0; i < children.length; ++i) {
                const child = children[i]
                if (String(child).startsWith("QQuickPlaceholderText")) {
                    child.wrapMode = Qt.binding(() => field.lines > 1 ? Text.WordWrap : Text.NoWrap)
                    child.fontSizeMode = Text.HorizontalFit
                    child.minimumPixelSize = 10
                }
            }
        }
        font: Theme.text.bodyLarge.font
        color: Theme.onSurface
        leftPadding: Theme.input.paddingH
        rightPadding: Theme.input.paddingH
        topPadding: Theme.input.paddingV
        bottomPadding: Theme.input.paddingV
        // One-line fields take no line breaks.
        Keys.onReturnPressed: event => { event.accepted = field.lines === 1 }
        onTextChanged: if (text !== field.text) field.edited(text)
        background: Rectangle {
            radius: Theme.input.radius
            color: Theme.input.fill
            border.width: field.error.length > 0 ? Theme.input.errorWidth
                        : input.activeFocus ? Theme.input.focusedWidth : Theme.input.borderWidth
            border.color: field.error.length > 0 ? Theme.input.errorColor
                        : input.activeFocus ? Theme.input.focusedColor : Theme.input.borderColor
        }
    }
    PlainLabel {
        objectName: "fieldError"
        Layout.fillWidth: true
        visible: field.error.length > 0
        text: field.error
        color: Theme.error
        font: Theme.text.bodySmall.font
        wrapMode: Text.WordWrap
    }
}
