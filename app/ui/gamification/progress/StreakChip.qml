import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The daily streak: a flame, the number of days and "days" in an orange pill; nothing, and no
// room taken, below one day.
Rectangle {
    id: chip

    required property int days

    objectName: "streakChip"
    visible: days >= 1
    implicitWidth: visible ? row.implicitWidth + 20 : 0
    implicitHeight: visible ? 30 : 0
    radius: height / 2
    color: Theme.dark ? Qt.rgba(1, 0.6, 0, 0.16) : "#FFF3E0"
    border.width: 1
    border.color: Theme.dark ? Qt.rgba(1, 0.6, 0, 0.35) : "#FFCC80"

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        MaterialIcon {
            name: "local_fire_department"
            size: 18
            color: "#FF6D00"
        }
        Text {
            objectName: "streakDays"
            text: chip.days
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
            font.weight: Font.Bold
            color: Theme.dark ? "#FFB74D" : "#E65100"
        }
        Text {
            text: chip.days === 1 ? Texts.tr("day", Texts.language) : Texts.tr("days", Texts.language)
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12 * Theme.textScale
            // The lighter orange, darkened on the pale pill until it reads.
            color: Theme.dark ? "#FFCC80" : Theme.readableOn("#FB8C00", chip.color)
        }
    }
}
