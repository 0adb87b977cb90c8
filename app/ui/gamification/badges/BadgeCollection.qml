pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The four status badges under a centred title: one row from 400 pixels of width, else two
// rows of two.
ColumnLayout {
    id: collection

    // The badge items of the controller: {index, earned, color, name, description}.
    required property var badges
    property bool wide: false

    readonly property bool oneRow: width >= 400

    objectName: "badgeCollection"
    spacing: 12

    Text {
        Layout.fillWidth: true
        text: Texts.tr("badge_collection", Texts.language).toUpperCase()
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        font.family: Theme.fontFamily
        font.pixelSize: (collection.wide ? 16 : 12) * Theme.textScale
        font.weight: Font.Bold
        font.letterSpacing: 1
        color: Theme.onSurfaceVariant
    }
    GridLayout {
        objectName: "badgeGrid"
        Layout.fillWidth: true
        columns: collection.oneRow ? 4 : 2
        columnSpacing: 8
        rowSpacing: 16
        Repeater {
            model: collection.badges
            delegate: BadgeItem {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                badge: modelData
                wide: collection.wide
            }
        }
    }
}
