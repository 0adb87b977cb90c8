import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One overlay of the animations test screen: a raised card in its colour, the whole of it a
// button that plays the overlay.
ItemDelegate {
    id: card

    required property string title
    required property string description
    required property color accent
    // Whether `accent` is an exact colour to keep; otherwise its title takes a shade that reads.
    property bool exactColor: false

    padding: 16
    background: Rectangle {
        radius: 12
        color: Theme.surface
        border.width: 2
        border.color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.3)
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: card.accent
            opacity: card.down ? 0.12 : card.hovered ? 0.06 : 0
        }
    }

    contentItem: RowLayout {
        spacing: 16

        Rectangle {
            Layout.preferredWidth: 50
            Layout.preferredHeight: 50
            radius: 12
            color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.2)
            MaterialIcon {
                anchors.centerIn: parent
                name: "play_circle_fill"
                size: 30
                color: card.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: card.title
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 18 * Theme.textScale
                font.weight: Font.Bold
                color: card.exactColor ? card.accent : Theme.readableOn(card.accent, Theme.surface)
                property bool colorsByDesign: card.exactColor
                wrapMode: Text.WordWrap
            }
            Text {
                Layout.fillWidth: true
                text: card.description
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
                color: Theme.onSurfaceVariant
                wrapMode: Text.WordWrap
            }
        }
        MaterialIcon {
            name: "touch_app"
            size: 24
            color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.5)
        }
    }
}
