import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One line under the bar: how the books came (Wi-Fi, the relay, the directory, or the stored copy
// while the library is offline), how old they are, and what is going on.
Rectangle {
    id: line

    // {icon, label, age, note}
    required property var staleness
    readonly property bool live: staleness.icon === "wifi"
    readonly property color tint: live ? "#2E7D32"
                                       : (staleness.icon === "cloud" ? "#1565C0" : Theme.onSurfaceVariant)

    objectName: "peerStalenessBar"
    implicitHeight: 36
    radius: 18
    color: Theme.fade(tint, Theme.dark ? 0.22 : 0.10)
    implicitWidth: row.implicitWidth + 28

    RowLayout {
        id: row
        anchors { verticalCenter: parent.verticalCenter; left: parent.left; leftMargin: 14
                  right: parent.right; rightMargin: 14 }
        spacing: 6

        MaterialIcon {
            name: line.staleness.icon || "cloud_off"
            size: 18
            color: Theme.ink(line.tint)
        }
        PlainLabel {
            objectName: "peerStalenessSource"
            text: line.staleness.label || ""
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            font.weight: Font.DemiBold
            color: Theme.readableOn(Theme.ink(line.tint), line.color)
        }
        PlainLabel {
            text: "·"
            color: Theme.onSurfaceVariant
            font.pixelSize: 13 * Theme.textScale
        }
        PlainLabel {
            objectName: "peerStalenessAge"
            Layout.fillWidth: line.staleness.note.length === 0
            text: line.staleness.age || ""
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            color: Theme.onSurfaceVariant
        }
        PlainLabel {
            objectName: "peerStalenessNote"
            Layout.fillWidth: true
            visible: text.length > 0
            text: line.staleness.note ? "·  " + line.staleness.note : ""
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13 * Theme.textScale
            font.italic: true
            color: Theme.onSurfaceVariant
        }
    }
}
