pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A choice between two options side by side; `firstSelected` says which one is on. An option too
// long for its half wraps onto a second line and the selector grows to hold it.
Rectangle {
    id: selector

    property string firstText
    property string secondText
    property bool firstSelected: true

    signal toggled(bool firstSelected)

    implicitHeight: Math.max(40, options.implicitHeight)
    implicitWidth: 280
    radius: Math.min(height / 2, 20)
    color: Theme.fade(Theme.onSurface, 0.06)

    Rectangle {
        x: selector.firstSelected ? 3 : selector.width / 2
        y: 3
        width: selector.width / 2 - 3
        height: selector.height - 6
        radius: selector.radius - 3
        // The banner colour, deepened where its on-colour would not read on it.
        color: Theme.readableOn(Theme.primary, Theme.onPrimary)
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    RowLayout {
        id: options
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
                // Both halves alike, whatever their texts.
                Layout.preferredWidth: 1
                implicitHeight: option.implicitHeight + 12
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (on)
                        return
                    selector.firstSelected = index === 0
                    selector.toggled(selector.firstSelected)
                }
                PlainLabel {
                    id: option
                    anchors.centerIn: parent
                    width: parent.width - 16
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: parent.modelData
                    font: Theme.text.labelLarge.font
                    color: parent.on ? Theme.onPrimary : Theme.onSurfaceVariant
                }
            }
        }
    }
}
