import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The text input of the book forms: a filled box with rounded corners, an outline that thickens
// in the primary colour while focused, optional leading and trailing items, and an error line.
// While `highlighted` (a value just filled in for the user) the box is outlined in green and a
// check mark takes the place of the trailing items.
ColumnLayout {
    id: field

    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias inputMethodHints: input.inputMethodHints
    property alias font: input.font
    property alias input: input
    property string error
    property string suffix
    property bool highlighted: false
    property bool multiline: false
    // Longest text the field takes (0: no limit); longer input, typed or pasted, is cut there.
    property int maximumLength: 0
    property int lines: 1
    // A hint too long for the field goes on to a second line (the box grows) rather than being
    // set smaller.
    property bool hintWraps: false
    default property alias trailing: trailingRow.data
    property alias leading: leadingRow.data
    // What assistive technologies call the field: its hint unless told otherwise.
    property string accessibleName: placeholderText

    signal edited(string text)
    signal accepted()

    spacing: 4

    readonly property color filledColor: Theme.dark ? "#66BB6A" : "#43A047"

    Rectangle {
        id: box
        Layout.fillWidth: true
        implicitHeight: Math.max(field.multiline ? field.lines * 22 + 24 : 52, input.implicitHeight + 8)
        // The box of every text field (AppTextField), with a green tint while highlighted.
        radius: Theme.input.radius
        color: field.highlighted ? Theme.fade(field.filledColor, 0.10) : Theme.input.fill
        border.width: field.error.length > 0 ? Theme.input.errorWidth
                      : input.activeFocus ? Theme.input.focusedWidth
                      : field.highlighted ? 1.5 : Theme.input.borderWidth
        border.color: field.error.length > 0 ? Theme.input.errorColor
                      : input.activeFocus ? Theme.input.focusedColor
                      : field.highlighted ? field.filledColor : Theme.input.borderColor
        Behavior on color { ColorAnimation { duration: 300 } }

        RowLayout {
            anchors { fill: parent; leftMargin: leadingRow.children.length > 0 ? 4 : Theme.input.paddingH
                      rightMargin: 8 }
            spacing: 4

            Row { id: leadingRow; Layout.alignment: Qt.AlignVCenter }
            TextArea {
                id: input
                objectName: field.objectName + "Input"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                Layout.fillHeight: field.multiline
                wrapMode: field.multiline ? TextEdit.Wrap : TextEdit.NoWrap
                background: null
                topPadding: 12
                bottomPadding: 12
                leftPadding: 0
                rightPadding: 0
                selectByMouse: true
                Accessible.name: field.accessibleName
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.bodyLarge.font.pixelSize
                color: Theme.onSurface
                placeholderTextColor: Theme.input.hint.color
                // The hint is prose in the body face even where the input is not (an ISBN's
                // spaced digits), and wider than the field it is set smaller rather than cut.
                Component.onCompleted: {
                    for (let i = 0; i < children.length; ++i) {
                        const child = children[i]
                        if (String(child).startsWith("QQuickPlaceholderText")) {
                            child.font = Qt.binding(() => Qt.font({
                                family: Theme.fontFamily,
                                pixelSize: input.font.pixelSize
                            }))
                            if (field.hintWraps) {
                                child.wrapMode = Text.WordWrap
                            } else {
                                child.fontSizeMode = Text.HorizontalFit
                                child.minimumPixelSize = 10
                            }
                        }
                    }
                }
                Keys.onReturnPressed: event => {
                    if (field.multiline) {
                        event.accepted = false
                    } else {
                        field.accepted()
                    }
                }
                Keys.onEnterPressed: event => {
                    if (field.multiline) {
                        event.accepted = false
                    } else {
                        field.accepted()
                    }
                }
                onTextChanged: {
                    if (field.maximumLength > 0 && length > field.maximumLength) {
                        const cursor = cursorPosition
                        remove(field.maximumLength, length)
                        cursorPosition = Math.min(cursor, field.maximumLength)
                        return // the cut text calls back here once more
                    }
                    field.edited(text)
                }
            }
            PlainLabel {
                visible: field.suffix.length > 0
                text: field.suffix
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
            }
            Row { id: trailingRow; Layout.alignment: Qt.AlignVCenter; visible: !field.highlighted }
            MaterialIcon {
                objectName: field.objectName + "Filled"
                Layout.alignment: Qt.AlignVCenter
                Layout.rightMargin: 4
                visible: field.highlighted
                name: "check_circle"
                color: field.filledColor
            }
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        visible: field.error.length > 0
        text: field.error
        font: Theme.text.bodySmall.font
        color: Theme.error
        wrapMode: Text.WordWrap
    }
}
