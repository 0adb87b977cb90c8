import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// One counter of the operation log: the value large in its colour, the label below.
ThemeCard {
    id: card

    property string label
    property string value
    property color tone: Theme.primary
    // Whether `tone` is a fixed colour of the log's counters (pending: amber 700) rather than one
    // chosen to read.
    property bool fixedTone: false

    // As wide as its label at any text size: the row of counters scrolls.
    implicitWidth: Math.max(132, caption.implicitWidth + 28)
    implicitHeight: column.implicitHeight + 24
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.labelled(label, value, Texts.language)

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                  leftMargin: 14; rightMargin: 14 }
        spacing: 2
        PlainLabel {
            text: card.value
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.weight: Font.Bold
            color: card.tone
            property bool colorsByDesign: card.fixedTone
            Accessible.ignored: true
        }
        PlainLabel {
            id: caption
            Layout.fillWidth: true
            text: card.label
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
