import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// Whether a library answers: a green dot when it did, blue-grey when it is reached through a
// relay or the hub, grey when it is out of reach, a small ring while it is being asked.
Item {
    id: mark

    property string kind: "probing"

    objectName: "reachability_" + kind
    implicitWidth: 14
    implicitHeight: 14

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: mark.kind !== "probing"
        color: mark.kind === "online" ? "#4CAF50" : mark.kind === "relay" ? "#607D8B" : "#9E9E9E"
        border.width: 2
        border.color: Theme.card.background
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: mark.kind === "probing"
        color: Theme.card.background
        BusyIndicator {
            anchors.fill: parent
            anchors.margins: 1
            running: mark.visible && mark.kind === "probing"
            padding: 0
        }
    }
}
