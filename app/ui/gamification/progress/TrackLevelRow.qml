import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// One tier of a track's level dialog: a check on the track colour once reached (an open lock
// before), the tier with its threshold, bold for the track's own level, and a trophy once reached.
RowLayout {
    id: row

    // {text, reached, current}
    required property var tier
    required property color tint

    spacing: 12

    Rectangle {
        implicitWidth: 24
        implicitHeight: 24
        radius: 12
        color: row.tier.reached ? row.tint : (Theme.dark ? "#424242" : "#EEEEEE")
        MaterialIcon {
            anchors.centerIn: parent
            name: row.tier.reached ? "check" : "lock_open"
            size: 14
            color: row.tier.reached ? "white" : "#9E9E9E"
        }
    }
    Text {
        objectName: "levelRowText"
        Layout.fillWidth: true
        text: row.tier.text
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 14 * Theme.textScale
        font.weight: row.tier.current ? Font.Bold : Font.Normal
        color: row.tier.reached ? Theme.onSurface : Theme.onSurfaceVariant
        opacity: row.tier.reached ? 1 : 0.75
    }
    MaterialIcon {
        visible: row.tier.reached
        name: "emoji_events"
        size: 18
        color: row.tint
    }
}
