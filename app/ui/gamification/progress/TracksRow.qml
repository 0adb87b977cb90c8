pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The four progress tracks: side by side in equal widths above 400 pixels of width, else
// collector and reader above lender and cataloguer with the narrow icons. A tap on a track
// reports its key.
GridLayout {
    id: row

    // The track items of the controller, in the tracks' order.
    required property var tracks
    property bool wide: false

    readonly property bool oneRow: width > 400

    signal trackTapped(string key)

    objectName: "tracksRow"
    columns: oneRow ? 4 : 2
    columnSpacing: 8
    rowSpacing: 16

    Repeater {
        model: row.tracks
        delegate: TrackProgress {
            required property var modelData
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            info: modelData
            iconName: row.oneRow ? modelData.icon : modelData.narrowIcon
            wide: row.wide
            onClicked: row.trackTapped(modelData.key)
        }
    }
}
