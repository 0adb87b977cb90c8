import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The placeholder of one card of the network list.
Rectangle {
    implicitHeight: 68
    implicitWidth: 360
    radius: 16
    color: Theme.surface

    RowLayout {
        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
        spacing: 12
        ShimmerBone { Layout.preferredWidth: 36; Layout.preferredHeight: 36; borderRadius: 18 }
        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true
            ShimmerBone { Layout.preferredWidth: 120; Layout.preferredHeight: 14 }
            ShimmerBone { Layout.preferredWidth: 80; Layout.preferredHeight: 10 }
        }
        ShimmerBone { Layout.preferredWidth: 20; Layout.preferredHeight: 20; borderRadius: 10 }
    }
}
