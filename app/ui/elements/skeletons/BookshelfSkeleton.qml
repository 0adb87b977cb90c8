import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A shelf of placeholder spines under a message, while a peer's library connects.
Column {
    id: skeleton

    property int spineCount: 18
    property string message

    spacing: 16

    PlainLabel {
        width: skeleton.width
        text: skeleton.message
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: "#1E88E5"
        wrapMode: Text.WordWrap
    }
    ShimmerLoading {
        width: skeleton.width
        height: spines.implicitHeight

        Flow {
            id: spines
            width: skeleton.width
            spacing: 0
            Repeater {
                model: skeleton.spineCount
                // Bottom-aligned rows, 20 px apart.
                delegate: Item {
                    required property int index
                    width: 60 + 6 * (index % 3) + 2
                    height: 220 + 12 * 3 + 20
                    Item {
                        anchors { bottom: parent.bottom; bottomMargin: 20; horizontalCenter: parent.horizontalCenter }
                        width: parent.width - 2
                        height: 220 + 12 * (parent.index % 4)
                        clip: true
                        Rectangle {
                            width: parent.width
                            height: parent.height + 4
                            radius: 4
                            color: Theme.fade(Theme.onSurface, 0.08)
                        }
                    }
                }
            }
        }
    }
}
