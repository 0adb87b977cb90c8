import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// The body of the streak milestone sheet: a card with the milestone's glowing disc, its title,
// the streak, the description, "continue" and the way to the next milestone, over confetti.
Item {
    id: body

    property StreakSheetController controller: null
    // The card is the sheet's only surface.
    readonly property bool bareSheet: true

    objectName: "streakMilestoneSheet"
    implicitHeight: card.implicitHeight + 32

    Rectangle {
        id: card
        anchors { fill: parent; margins: 16 }
        implicitHeight: column.implicitHeight + 64
        radius: 24
        color: Theme.surface
        clip: true

        ParticleField {
            area: Qt.size(card.width, card.height)
            overlay: body.controller
        }

        ColumnLayout {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top
                      margins: 24; topMargin: 32 }
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 120
                Layout.preferredHeight: 120
                radius: 60
                scale: body.controller ? body.controller.discScale : 1
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: body.controller ? body.controller.gradientFrom : "orange" }
                    GradientStop { position: 1; color: body.controller ? body.controller.gradientTo : "orange" }
                }
                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                layer.effect: Glow {
                    radius: 24
                    samples: 33
                    spread: 0.2
                    transparentBorder: true
                    color: body.controller ? Qt.rgba(body.controller.color.r, body.controller.color.g,
                                                     body.controller.color.b, 0.5) : "transparent"
                }
                MaterialIcon {
                    anchors.centerIn: parent
                    name: body.controller ? body.controller.icon : ""
                    size: 60
                    color: "white"
                }
            }

            Text {
                objectName: "streakSheetTitle"
                Layout.fillWidth: true
                Layout.topMargin: 24
                text: body.controller ? body.controller.title : ""
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.weight: Font.Bold
                // The light milestone colours (gold, silver) are deepened on a light card.
                color: !body.controller ? Theme.onSurface
                       : Theme.dark ? body.controller.color : Qt.darker(body.controller.color, 1.3)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                spacing: 8
                FireGlyph {
                    size: 32
                    pulse: body.controller ? body.controller.firePulse : 0
                    topColor: body.controller ? body.controller.flameTop : "#FFD700"
                    bottomColor: body.controller ? body.controller.flameBottom : "#EF4444"
                }
                Text {
                    objectName: "streakSheetDays"
                    text: body.controller ? body.controller.daysLine : ""
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    color: Theme.onSurface
                }
            }

            Text {
                Layout.fillWidth: true
                Layout.topMargin: 16
                text: body.controller ? body.controller.description : ""
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.dark ? "#BDBDBD" : "#757575"
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            Button {
                id: continueButton
                objectName: "streakSheetContinue"
                Layout.fillWidth: true
                Layout.topMargin: 32
                Layout.preferredHeight: 52
                onClicked: if (body.controller) body.controller.close()
                background: Rectangle {
                    radius: 14
                    color: body.controller ? body.controller.color : Theme.primary
                    opacity: continueButton.down ? 0.85 : 1
                }
                contentItem: Text {
                    text: body.controller ? body.controller.continueText : ""
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: "white"
                    // Lifts the white off the light milestone colours (gold, silver).
                    style: Text.Raised
                    styleColor: Qt.rgba(0, 0, 0, 0.35)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 16
                spacing: 8
                MaterialIcon {
                    visible: body.controller !== null && body.controller.hintIcon.length > 0
                    name: body.controller ? body.controller.hintIcon : ""
                    size: 16
                    color: body.controller ? body.controller.hintColor : "grey"
                }
                Text {
                    objectName: "streakSheetHint"
                    text: body.controller ? body.controller.hint : ""
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.italic: body.controller !== null && body.controller.hintIcon.length === 0
                    color: "#9E9E9E"
                }
            }
        }
    }
}
