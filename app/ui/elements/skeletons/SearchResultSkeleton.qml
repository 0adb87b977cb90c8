import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The placeholder of one result card of the online search.
Item {
    implicitHeight: 160
    implicitWidth: 360

    ThemeShadow {
        anchors.fill: card
        cornerRadius: 16
        kind: "subtleShadow"
    }
    Rectangle {
        id: card
        anchors.fill: parent
        radius: 16
        color: Theme.surface
        clip: true

        Rectangle {
            id: cover
            width: 110
            height: parent.height
            radius: 16
            color: Theme.fade(Theme.onSurface, 0.08)
            MaterialIcon {
                anchors.centerIn: parent
                name: "menu_book"
                size: 32
                color: Theme.fade(Theme.onSurface, 0.2)
            }
        }
        ColumnLayout {
            anchors { left: cover.right; right: parent.right; top: parent.top; bottom: parent.bottom; margins: 16 }
            spacing: 8
            ShimmerBone { Layout.preferredWidth: 180; Layout.preferredHeight: 16 }
            ShimmerBone { Layout.preferredWidth: 120; Layout.preferredHeight: 12 }
            ShimmerBone { Layout.preferredWidth: 90; Layout.preferredHeight: 10 }
            ShimmerBone { Layout.preferredWidth: 70; Layout.preferredHeight: 10 }
            Item { Layout.fillHeight: true }
            ShimmerBone {
                Layout.alignment: Qt.AlignRight
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                borderRadius: 18
            }
        }
    }
}
