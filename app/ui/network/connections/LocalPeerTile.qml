import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// An installation found on the local network that is not linked yet: a tap browses its
// catalogue, the button asks it to connect.
AbstractButton {
    id: tile

    property string key
    property string title
    property string subtitle

    signal connectRequested()

    objectName: "localPeerTile_" + key
    Accessible.role: Accessible.Button
    Accessible.name: title
    hoverEnabled: true
    padding: 12
    leftPadding: 14
    rightPadding: 4
    implicitHeight: Math.max(68, contentItem.implicitHeight + topPadding + bottomPadding)

    background: Rectangle {
        radius: 16
        color: tile.down ? Theme.fade("#4CAF50", 0.12)
                         : tile.hovered ? Qt.tint(Theme.card.background, Theme.fade("#4CAF50", 0.06))
                                        : Theme.card.background
        border.width: Theme.card.borderWidth
        border.color: tile.hovered ? Theme.fade("#4CAF50", 0.4) : Theme.card.borderColor
    }

    contentItem: RowLayout {
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 36
            implicitHeight: 36
            radius: 18
            color: "#4CAF50"
            MaterialIcon { anchors.centerIn: parent; name: "menu_book"; size: 20; color: "white" }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            PlainLabel {
                objectName: "localPeerName"
                Layout.fillWidth: true
                text: tile.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
                font.weight: Font.DemiBold
                color: Theme.onSurface
            }
            PlainLabel {
                objectName: "localPeerDevice"
                Layout.fillWidth: true
                visible: tile.subtitle.length > 0
                text: tile.subtitle
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 12 * Theme.textScale
                color: Theme.onSurfaceVariant
            }
        }
        Rectangle {
            id: activeBadge
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: activeText.implicitWidth + 14
            implicitHeight: 20
            radius: 10
            color: Theme.fade("#2196F3", Theme.dark ? 0.28 : 0.12)
            PlainLabel {
                id: activeText
                anchors.centerIn: parent
                text: Texts.tr("status_active", Texts.language)
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: Font.DemiBold
                // Blue, deep (or light) enough to read on the badge's tint.
                color: Theme.readableOn(Theme.dark ? "#90CAF9" : "#1976D2",
                                        Qt.tint(Theme.card.background, activeBadge.color))
            }
        }
        ToolButton {
            objectName: "localPeerConnect"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 44
            implicitHeight: 44
            PlainToolTip { text: Texts.tr("connect", Texts.language); delay: 400 }
            Accessible.name: Texts.tr("connect", Texts.language)
            contentItem: MaterialIcon { name: "person_add"; size: 22; color: Theme.primary }
            onClicked: tile.connectRequested()
        }
    }
}
