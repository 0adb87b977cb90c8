import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// A finished book: the cover swings open and turns into a check mark among twinkling stars,
// with the pill, the title and the XP chip counting up. A tap skips to the end and still reaches
// the page beneath.
Item {
    id: root

    required property BookCompleteOverlay overlay

    objectName: "bookCompleteOverlay"

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.6 * root.overlay.opacity)
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width, 480)
        spacing: 0
        opacity: root.overlay.opacity
        scale: root.overlay.scale

        Item {
            id: starField
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 250
            Layout.preferredHeight: 250

            ParticleField {
                area: Qt.size(starField.width, starField.height)
                overlay: root.overlay
            }

            Item {
                id: book
                anchors.centerIn: parent
                width: 100
                height: 130

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: "transparent"
                    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                    layer.effect: Glow {
                        radius: 20 + 20 * root.overlay.cover
                        samples: 41
                        spread: Math.min(0.5, 0.05 * root.overlay.cover)
                        color: Qt.rgba(0.3, 0.69, 0.31, 0.4)
                        transparentBorder: true
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#388E3C" }
                            GradientStop { position: 1; color: "#4CAF50" }
                        }
                        border.width: 2
                        border.color: "#2E7D32"
                    }
                }
                Rectangle {
                    objectName: "bookCompleteFront"
                    anchors.fill: parent
                    radius: 8
                    antialiasing: true
                    transform: Matrix4x4 { matrix: root.overlay.coverTransform }
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#43A047" }
                        GradientStop { position: 1; color: "#66BB6A" }
                    }
                    border.width: 2
                    border.color: "#388E3C"
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: root.overlay.checked ? "check_circle" : "menu_book"
                        size: 50
                        color: "white"
                    }
                }
            }
        }

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            Layout.maximumWidth: root.width - 32
            implicitWidth: subtitle.implicitWidth + 40
            implicitHeight: subtitle.implicitHeight + 16
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#43A047" }
                GradientStop { position: 1; color: "#66BB6A" }
            }
            Text {
                id: subtitle
                anchors.centerIn: parent
                text: root.overlay.subtitle
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
                font.letterSpacing: 1
                color: "white"
            }
        }

        Text {
            objectName: "bookCompleteTitle"
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            text: root.overlay.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            implicitWidth: xpRow.implicitWidth + 32
            implicitHeight: xpRow.implicitHeight + 14
            radius: height / 2
            transform: Translate { y: root.overlay.xpOffset }
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#FFD700" }
                GradientStop { position: 1; color: "#FFA500" }
            }
            RowLayout {
                id: xpRow
                anchors.centerIn: parent
                spacing: 6
                MaterialIcon {
                    name: "star"
                    size: 24
                    color: "white"
                }
                Text {
                    objectName: "bookCompleteXp"
                    text: root.overlay.xpText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: "white"
                }
            }
        }
    }

    // Passive: the page beneath receives the same tap.
    PassiveTap {
        onTapped: root.overlay.tap()
    }
}
