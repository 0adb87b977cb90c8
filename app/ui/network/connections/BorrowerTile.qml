import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A borrower contact: a tap opens the contact, the bin asks before deleting it.
AbstractButton {
    id: tile

    property string key
    property string title

    signal deleteRequested()

    objectName: "memberTile_" + key
    Accessible.role: Accessible.Button
    Accessible.name: title
    hoverEnabled: true
    padding: 10
    leftPadding: 14
    rightPadding: 4
    implicitHeight: Math.max(60, contentItem.implicitHeight + topPadding + bottomPadding)

    background: Rectangle {
        radius: 16
        color: tile.down ? Theme.fade("#FF9800", 0.12)
                         : tile.hovered ? Qt.tint(Theme.card.background, Theme.fade("#FF9800", 0.06))
                                        : Theme.card.background
        border.width: Theme.card.borderWidth
        border.color: Theme.card.borderColor
    }

    contentItem: RowLayout {
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 36
            implicitHeight: 36
            radius: 18
            color: "#FF9800"
            PlainToolTip {
                text: Texts.tr("contact_type_borrower", Texts.language)
                visible: borrowerHover.hovered
                delay: 400
            }
            MaterialIcon { anchors.centerIn: parent; name: "person"; size: 20; color: "white" }
            HoverHandler { id: borrowerHover }
        }
        PlainLabel {
            objectName: "memberName"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: tile.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 14 * Theme.textScale
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        ToolButton {
            objectName: "memberDelete"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 44
            implicitHeight: 44
            PlainToolTip { text: Texts.tr("delete", Texts.language); delay: 400 }
            Accessible.name: Texts.tr("delete", Texts.language)
            contentItem: MaterialIcon { name: "delete_outline"; size: 20; color: Theme.error }
            onClicked: tile.deleteRequested()
        }
    }
}
