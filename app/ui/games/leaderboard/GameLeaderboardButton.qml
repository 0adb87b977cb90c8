import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The full-width way to a game's leaderboard: a golden trophy, the title and a chevron on a pale
// amber card.
AbstractButton {
    id: board

    property string title

    // Taller where the title takes a second line (the largest text size, a narrow window).
    implicitHeight: Math.max(60, implicitContentHeight + 16)
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    Accessible.name: title
    background: Rectangle {
        radius: 14
        color: Theme.dark ? Theme.card.background : Theme.fade("#FFB300", board.hovered ? 0.16 : 0.10)
        border.width: 1
        // The amber outline deepened until the panel stands out from the page (3:1).
        border.color: Theme.readableOn("#FFB300", Theme.pageBackground)
    }
    contentItem: RowLayout {
        spacing: 14
        Rectangle {
            Layout.leftMargin: 12
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: 10
            color: Theme.fade("#FFB300", 0.22)
            MaterialIcon {
                anchors.centerIn: parent
                name: "emoji_events"
                size: 22
                color: "#E0A030"
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            text: board.title
            wrapMode: Text.WordWrap
            font: Theme.text.titleSmall.font
            color: Theme.onSurface
        }
        MaterialIcon {
            Layout.rightMargin: 12
            name: "chevron_right"
            color: Theme.onSurfaceVariant
        }
    }
}
