import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A tappable card of one action: the icon in a tinted circle, a bold title in the card's colour
// over a short description, and a chevron. `tinted` lays the colour under the whole card.
ItemDelegate {
    id: card

    property color tint: Theme.primary
    property string iconName
    property string title
    property string description
    property bool tinted: true
    // The card's colour as text: deep tints read poorly on a dark surface, so they are lightened.
    readonly property color ink: Theme.dark ? Qt.tint(tint, Qt.rgba(1, 1, 1, 0.38)) : tint

    implicitHeight: Math.max(72, row.implicitHeight + 24)
    padding: 12
    Accessible.name: title

    background: Rectangle {
        radius: 14
        color: card.tinted ? Theme.fade(card.tint, card.down ? 0.18 : card.hovered ? 0.14 : 0.10)
                           : (card.down ? Theme.fade(Theme.onSurface, 0.08)
                                        : card.hovered ? Theme.fade(Theme.onSurface, 0.04)
                                                       : Theme.card.background)
        border.width: card.tinted ? 0 : Theme.card.borderWidth
        border.color: Theme.card.borderColor
    }

    contentItem: RowLayout {
        id: row
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 44
            implicitHeight: 44
            radius: 22
            color: Theme.fade(card.tint, Theme.dark ? 0.28 : 0.20)
            MaterialIcon {
                anchors.centerIn: parent
                name: card.iconName
                color: card.ink
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                font.pixelSize: 16
                font.weight: Font.Bold
                color: card.tinted ? card.ink : Theme.onSurface
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                text: card.description
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        MaterialIcon {
            Layout.alignment: Qt.AlignVCenter
            name: "chevron_right"
            color: Theme.onSurfaceVariant
        }
    }
}
