import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The top of a library's details: avatar, name, caption, the node id that copies itself, and the
// chips of how the library is known.
ColumnLayout {
    id: header

    required property PeerDetailController controller

    spacing: 8

    LibraryAvatar {
        objectName: "peerDetailAvatar"
        Layout.alignment: Qt.AlignHCenter
        size: 96
        source: header.controller.avatarUrl
        initial: header.controller.initial
        color: header.controller.kindColor
        Accessible.role: Accessible.Graphic
        Accessible.name: header.controller.name
    }
    PlainLabel {
        objectName: "peerDetailName"
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: header.controller.name
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 24 * Theme.textScale
        font.weight: Font.Bold
        color: Theme.onSurface
    }
    PlainLabel {
        objectName: "peerDetailCaption"
        Layout.fillWidth: true
        visible: header.controller.hasCaption
        text: header.controller.caption
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 15 * Theme.textScale
        font.italic: true
        color: Theme.onSurfaceVariant
    }
    AbstractButton {
        id: nodeLine
        objectName: "peerNodeId"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: header.width
        hoverEnabled: true
        padding: 6
        leftPadding: 10
        rightPadding: 10
        Accessible.role: Accessible.Button
        Accessible.name: header.controller.nodeIdLabel
        PlainToolTip { text: Texts.tr("copy", Texts.language) }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        background: Rectangle {
            radius: height / 2
            color: nodeLine.hovered ? Theme.fade(Theme.onSurface, 0.06) : "transparent"
        }
        contentItem: RowLayout {
            spacing: 6
            MaterialIcon { name: "fingerprint"; size: 16; color: Theme.onSurfaceVariant }
            PlainLabel {
                objectName: "peerNodeIdText"
                Layout.fillWidth: true
                text: header.controller.nodeIdShown
                elide: Text.ElideMiddle
                font.family: "monospace"
                font.pixelSize: 13 * Theme.textScale
                color: Theme.onSurfaceVariant
            }
            MaterialIcon { name: "content_copy"; size: 14; color: Theme.onSurfaceVariant }
        }
        onClicked: header.controller.copyNodeId()
    }
    Flow {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: header.width
        Layout.topMargin: 4
        spacing: 8
        Repeater {
            model: header.controller.chips
            delegate: Rectangle {
                id: chip
                required property var modelData
                objectName: modelData.objectName
                implicitHeight: 32
                implicitWidth: chipRow.implicitWidth + 24
                radius: 16
                color: Theme.fade(header.controller.kindColor, 0.10)
                border.width: 1
                border.color: Theme.fade(header.controller.kindColor, 0.35)
                RowLayout {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon {
                        name: chip.modelData.icon
                        size: 16
                        color: Theme.dark ? Qt.lighter(header.controller.kindColor, 1.5)
                                          : header.controller.kindColor
                    }
                    PlainLabel {
                        text: Texts.tr(chip.modelData.labelKey, Texts.language)
                        font: Theme.text.labelLarge.font
                        color: Theme.onSurface
                    }
                }
            }
        }
    }
}
