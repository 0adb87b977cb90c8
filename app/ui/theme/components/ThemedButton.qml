import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A button in one of the theme's three styles: "filled" (the default), "outlined" or "text". The
// theme decides its colours, corners, padding and type, so a light banner colour gets dark text.
Button {
    id: control

    property string kind: "filled"
    // A Material Icons name shown before the text.
    property string iconName
    readonly property var buttonStyle: kind === "outlined" ? Theme.outlinedButton
                                     : kind === "text" ? Theme.textButton : Theme.filledButton
    // A filled button in a colour of its own, with white text, in place of the theme's.
    property color tint: "transparent"
    readonly property bool tinted: kind === "filled" && tint.a > 0
    // A text or outlined button's text in a colour of its own (a destructive action's red).
    property color ink: "transparent"
    readonly property color textColor: !enabled ? Theme.fade(Theme.onSurface, 0.38)
                                     : tinted ? "white"
                                     : ink.a > 0 ? ink : buttonStyle.foreground

    font: buttonStyle.font
    leftPadding: buttonStyle.paddingH
    rightPadding: buttonStyle.paddingH
    topPadding: buttonStyle.paddingV
    bottomPadding: buttonStyle.paddingV
    implicitHeight: Math.max(buttonStyle.minHeight,
                             implicitContentHeight + topPadding + bottomPadding)

    contentItem: Item {
        id: content
        readonly property real iconRoom: glyph.visible ? glyph.implicitWidth + row.spacing : 0
        // The text's natural width: a button given less (a long label at a large text size, a
        // narrow window) wraps its text between words instead of running past its edges.
        implicitWidth: iconRoom + label.implicitWidth
        implicitHeight: row.implicitHeight

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8

            MaterialIcon {
                id: glyph
                visible: control.iconName.length > 0
                name: control.iconName
                size: control.font.pixelSize + 4
                color: control.textColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                textFormat: Text.PlainText
                objectName: "buttonText"
                width: content.width > 0 ? Math.min(implicitWidth, content.width - content.iconRoom)
                                         : implicitWidth
                text: control.text
                font: control.font
                color: control.textColor
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                // The filled buttons' colours are the themes' own (the banner colour and its
                // on-colour in the default theme), as are the other kinds' in the minimal and dark
                // themes; the default theme's outlined and text buttons, a tint or an ink of the
                // caller's must read.
                property bool colorsByDesign: control.kind === "filled"
                                              ? !control.tinted
                                              : Theme.style !== "default" && control.ink.a === 0
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        implicitWidth: 64
        radius: control.buttonStyle.radius
        color: control.enabled && control.tinted ? control.tint
             : control.enabled || control.kind !== "filled" ? control.buttonStyle.background
                                                            : Theme.fade(Theme.onSurface, 0.12)
        border.width: control.buttonStyle.borderWidth
        // The minimal and dark themes fix their outlines; the default one reads 3:1.
        property bool colorsByDesign: Theme.style !== "default"
        border.color: control.buttonStyle.borderColor

        // Pressed and hovered states tint the button with its own text colour.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.textColor
            opacity: control.down ? 0.12 : control.hovered ? 0.08 : 0
        }
    }
}
