import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// A label and its value on one row: the label bold in a column of its own, the value plain and
// selectable (a UUID or a path can be copied).
RowLayout {
    id: row

    property string label
    property string value
    // 180 pixels, less on a narrow window.
    property real labelWidth: Math.min(180, Math.round((parent ? parent.width : 450) * 0.4))

    spacing: 12

    PlainLabel {
        // Fixed both ways: a long value (a path) must not squeeze the label column.
        Layout.minimumWidth: row.labelWidth
        Layout.preferredWidth: row.labelWidth
        Layout.maximumWidth: row.labelWidth
        Layout.alignment: Qt.AlignTop
        text: row.label
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(14 * Theme.textScale)
        font.weight: Font.DemiBold
        color: Theme.onSurface
        wrapMode: Text.WordWrap
    }
    TextEdit {
        objectName: row.objectName + "Value"
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.alignment: Qt.AlignTop
        text: row.value
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        font.family: Theme.fontFamily
        font.pixelSize: Math.round(14 * Theme.textScale)
        color: Theme.onSurfaceVariant
        selectionColor: Theme.fade(Theme.primary, 0.35)
        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
    }
}
