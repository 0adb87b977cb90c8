pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The follow requests received through the hub directory, under a header that folds them away.
ColumnLayout {
    id: section

    property HubRequestsList requests
    property bool directoryOff: false
    property bool expanded: true

    objectName: "hubRequestsSection"
    spacing: 8

    AbstractButton {
        id: header
        objectName: "hubRequestsHeader"
        Layout.fillWidth: true
        Accessible.role: Accessible.Heading
        Accessible.name: Texts.tr("network_hub_requests_title", Texts.language)
        padding: 10
        leftPadding: 14
        rightPadding: 10
        onClicked: section.expanded = !section.expanded
        background: Rectangle {
            radius: 12
            color: Theme.fade(Theme.error, Theme.dark ? 0.18 : 0.08)
            border.width: 1
            border.color: Theme.fade(Theme.error, 0.25)
        }
        contentItem: RowLayout {
            spacing: 10
            MaterialIcon { name: "how_to_reg"; size: 20; color: Theme.error }
            PlainLabel {
                objectName: "hubRequestsTitle"
                Layout.fillWidth: true
                text: Texts.tr("network_hub_requests_title", Texts.language)
                      + " (" + (section.requests ? section.requests.count : 0) + ")"
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 14 * Theme.textScale
                font.weight: Font.Bold
                color: Theme.error
            }
            MaterialIcon {
                name: section.expanded ? "expand_less" : "expand_more"
                size: 22
                color: Theme.error
            }
        }
    }
    PlainLabel {
        objectName: "hubPendingLegacyNote"
        Layout.fillWidth: true
        Layout.leftMargin: 4
        visible: section.expanded && section.directoryOff
        text: Texts.tr("hub_pending_legacy_note", Texts.language)
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 12 * Theme.textScale
        font.italic: true
        color: Theme.onSurfaceVariant
    }
    Repeater {
        model: section.expanded ? section.requests : null
        delegate: IncomingRequestTile {
            required property var followId
            required label
            required isNodeId
            required initial
            objectName: "incomingRequest_" + followId
            Layout.fillWidth: true
            onApproved: section.requests.approve(followId)
            onRejected: section.requests.reject(followId)
            onBlocked: section.requests.block(followId)
        }
    }
}
