pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A choice between two options side by side; `firstSelected` says which one is on.
Rectangle {
    id: selector

    property string firstText
    property string secondText
    property bool firstSelected: true

    signal toggled(bool firstSelected)

    implicitHeight: 40
    implicitWidth: 280
    radius: height / 2
    color: Theme.fade(Theme.onSurface, 0.06)

    Rectangle {
        x: selector.firstSelected ? 3 : selector.width / 2
        y: 3
        width: selector.width / 2 - 3
        height: selector.height - 6
        radius: height / 2
        // The banner colour, deepened where its on-colour would not read on it.
        color: Theme.readableOn(Theme.primary, Theme.onPrimary)
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: [selector.firstText, selector.secondText]
            delegate: MouseArea {
                required property int index
                required property string modelData
                readonly property bool on: (index === 0) === selector.firstSelected
                Layout.fillWidth: true
                Layout.fillHeight: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (on)
                        return
                    selector.firstSelected = index === 0
                    selector.toggled(selector.firstSelected)
                }
                PlainLabel {
                    anchors.centerIn: parent
                    text: parent.modelData
                    font: Theme.text.labelLarge.font
                    color: parent.on ? Theme.onPrimary : Theme.onSurfaceVariant
                }
            }
        }
    }
}
