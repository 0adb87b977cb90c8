import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One collection of the tab's list: its name and counts, a bar filled to its completion (green
// once complete) with the percentage, and how many of its books are read.
ColumnLayout {
    id: row

    required property string name
    required property string counts
    required property real fill
    required property string percent
    required property bool complete
    required property string readLine

    objectName: "collectionProgressRow"
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        MaterialIcon {
            name: row.complete ? "check_circle" : "bookmark_border"
            size: 18
            color: row.complete ? "#10B981" : Theme.onSurfaceVariant
        }
        PlainLabel {
            Layout.fillWidth: true
            text: row.name
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        Label {
            text: row.counts
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 11 * Theme.textScale
            color: Theme.onSurfaceVariant
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 6
            radius: 4
            color: Theme.fade(Theme.onSurface, 0.08)
            Rectangle {
                objectName: "collectionBar"
                width: parent.width * row.fill
                height: parent.height
                radius: 4
                color: row.complete ? "#10B981" : "#0EA5E9"
            }
        }
        Label {
            Layout.minimumWidth: 36
            text: row.percent
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            font.family: Theme.fontFamily
            font.pixelSize: 11 * Theme.textScale
            font.bold: true
            color: row.complete ? "#10B981" : Theme.onSurface
        }
    }
    Label {
        visible: row.readLine.length > 0
        Layout.fillWidth: true
        text: row.readLine
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 11 * Theme.textScale
        color: Theme.onSurfaceVariant
    }
}
