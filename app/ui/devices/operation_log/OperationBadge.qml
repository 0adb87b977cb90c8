import QtQuick
import Vellumora.Ui

// An operation's name on a small badge in its colour family: green, blue, red or grey, in the
// Material palette's light shades on a light theme and deep shades on a dark one.
Rectangle {
    id: badge

    property string operation
    // "green", "blue", "red" or "grey".
    property string tone: "grey"

    readonly property var shades: ({
        green: { light: "#E8F5E9", lightInk: "#388E3C", dark: "#1B5E20", darkInk: "#81C784" },
        blue: { light: "#E3F2FD", lightInk: "#1976D2", dark: "#0D47A1", darkInk: "#64B5F6" },
        red: { light: "#FFEBEE", lightInk: "#D32F2F", dark: "#B71C1C", darkInk: "#E57373" },
        grey: { light: "#F5F5F5", lightInk: "#616161", dark: "#424242", darkInk: "#E0E0E0" }
    })
    readonly property var family: shades[tone] ?? shades.grey

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 6
    radius: 4
    color: Theme.dark ? family.dark : family.light

    PlainLabel {
        id: label
        anchors.centerIn: parent
        text: badge.operation
        font.family: Theme.fontFamily
        font.pixelSize: 10
        font.weight: Font.Bold
        color: Theme.dark ? badge.family.darkInk : badge.family.lightInk
        // The palette's shades for an operation are the log's fixed code: 700 on 50 in a light
        // theme, 300 on 900 in a dark one.
        property bool colorsByDesign: true
    }
}
