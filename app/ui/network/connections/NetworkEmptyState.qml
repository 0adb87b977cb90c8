import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// What the network list shows when nothing passes its filter: an icon in a tinted circle, a
// title, a hint and the step that fills it (adding a contact, sharing the invite link).
ColumnLayout {
    id: state

    property var content: ({})
    readonly property color accent: content.accent ?? Theme.primary

    signal actionRequested(string action)
    signal shareRequested()

    objectName: content.objectName ?? "networkEmptyState"
    spacing: 0

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 112
        implicitHeight: 112
        radius: 56
        color: Theme.fade(state.accent, 0.10)
        MaterialIcon {
            anchors.centerIn: parent
            name: state.content.icon ?? "people_outline"
            size: 64
            color: state.accent
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 24
        text: Texts.tr(state.content.titleKey ?? "", Texts.language)
        font.family: Theme.text.titleLarge.font.family
        font.pixelSize: Theme.text.titleLarge.font.pixelSize + 2
        font.weight: Font.Bold
        color: Theme.primary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 12
        text: Texts.tr(state.content.hintKey ?? "", Texts.language)
        font.family: Theme.fontFamily
        font.pixelSize: 16 * Theme.textScale
        lineHeight: 1.5
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Button {
        id: primary
        objectName: state.content.actionObjectName ?? "networkEmptyAction"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 32
        visible: (state.content.action ?? "").length > 0
        highlighted: true
        text: visible ? Texts.tr(state.content.actionLabelKey, Texts.language) : ""
        onClicked: state.actionRequested(state.content.action)
        contentItem: RowLayout {
            spacing: 8
            MaterialIcon { name: state.content.actionIcon ?? "person_add"; size: 18; color: "white" }
            PlainLabel {
                text: primary.text
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: "white"
            }
        }
        background: Rectangle { radius: 22; implicitHeight: 44; color: Theme.primary }
    }
    Button {
        id: share
        objectName: "shareInviteEmptyStateBtn"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 12
        visible: state.content.shareInvite === true
        flat: true
        text: Texts.tr("share_invite_empty_state", Texts.language)
        onClicked: state.shareRequested()
        contentItem: RowLayout {
            spacing: 8
            MaterialIcon { name: "share"; size: 18; color: Theme.primary }
            PlainLabel {
                text: share.text
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.primary
            }
        }
        background: Rectangle {
            radius: 22
            implicitHeight: 44
            color: share.hovered ? Theme.fade(Theme.primary, 0.06) : "transparent"
            border.width: 1
            border.color: Theme.fade(Theme.primary, 0.5)
        }
    }
}
