import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// What the network list shows when nothing passes its filter: an icon in a tinted circle, a
// title, a hint and the step that fills it (adding a contact, sharing the invite link).
ColumnLayout {
    id: state

    property var spec: ({})
    readonly property color accent: spec.accent ?? Theme.primary

    signal actionRequested(string action)
    signal shareRequested()

    objectName: spec.objectName ?? "networkEmptyState"
    spacing: 0

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 112
        implicitHeight: 112
        radius: 56
        color: Theme.fade(state.accent, 0.10)
        MaterialIcon {
            anchors.centerIn: parent
            name: state.spec.icon ?? "people_outline"
            size: 64
            color: state.accent
        }
    }
    PlainLabel {
        Layout.fillWidth: true
        Layout.topMargin: 24
        text: Texts.tr(state.spec.titleKey ?? "", Texts.language)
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
        text: Texts.tr(state.spec.hintKey ?? "", Texts.language)
        font.family: Theme.fontFamily
        font.pixelSize: 16 * Theme.textScale
        lineHeight: 1.5
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
    Button {
        id: primary
        objectName: state.spec.actionObjectName ?? "networkEmptyAction"
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: 32
        visible: (state.spec.action ?? "").length > 0
        highlighted: true
        text: visible ? Texts.tr(state.spec.actionLabelKey, Texts.language) : ""
        onClicked: state.actionRequested(state.spec.action)
        contentItem: RowLayout {
            spacing: 8
            MaterialIcon { name: state.spec.actionIcon ?? "person_add"; size: 18; color: "white" }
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
        visible: state.spec.shareInvite === true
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
