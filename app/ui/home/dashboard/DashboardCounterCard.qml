import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One counter of the dashboard: {id, label, value, icon, route, accent, subtitle}.
ScaleOnTap {
    id: root

    required property var card
    property bool wide: false
    readonly property bool accent: card.accent
    readonly property color ink: accent ? "white" : Theme.onSurface

    objectName: "counter_" + card.id
    implicitHeight: content.implicitHeight + 32
    Accessible.role: Accessible.Button
    Accessible.name: Texts.labelled(card.label, card.value, Texts.language)

    ThemeShadow { anchors.fill: box; cornerRadius: 24 }
    Rectangle {
        id: box
        anchors.fill: parent
        radius: 24
        color: Theme.surface
        border.width: root.accent ? 0 : 1
        border.color: Theme.fade(Theme.outline, 0.4)
        gradient: root.accent ? accentGradient : null
        Gradient {
            id: accentGradient
            orientation: Gradient.Horizontal
            // The primary, deepened until even the subtitle's faded white reads on it.
            GradientStop { position: 0; color: Theme.fillUnderWhite(Theme.primary, 0.56) }
            GradientStop { position: 1; color: Qt.darker(Theme.fillUnderWhite(Theme.primary, 0.56), 1.3) }
        }
    }
    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 4
        Rectangle {
            width: root.wide ? 40 : 34; height: width; radius: 10
            color: root.accent ? Qt.rgba(1, 1, 1, 0.2) : Theme.fade(Theme.primary, 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: root.card.icon
                size: root.wide ? 24 : 20
                color: root.accent ? "white" : Theme.primary
            }
        }
        Label {
            objectName: "counterValue"
            text: root.card.value
            textFormat: Text.PlainText
            font.pixelSize: root.wide ? 32 : 26
            font.weight: Font.Black
            font.letterSpacing: -0.5
            color: root.ink
        }
        Label {
            Layout.fillWidth: true
            text: root.card.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: root.wide ? 13 : 11
            font.weight: Font.DemiBold
            color: root.accent ? Qt.rgba(1, 1, 1, 0.8) : Theme.onSurfaceVariant
        }
        Label {
            Layout.fillWidth: true
            // Kept without a subtitle too: the cards of a row stand equally high.
            text: root.card.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: root.wide ? 11 : 9
            color: root.accent ? Qt.rgba(1, 1, 1, 0.56)
                               : Theme.readableOn(Theme.fade(Theme.onSurfaceVariant, 0.7), Theme.surface)
        }
    }
}
