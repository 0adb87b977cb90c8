import QtQuick
import Vellumora.Ui

// One card: it turns about its vertical centre line in 300 ms with a perspective, the back (an
// open book on the theme's gradient) up to a quarter turn, the cover beyond it. A found card
// carries a tick and takes no tap.
Item {
    id: card

    required property string coverUrl
    // The book's title, which assistive technologies read for a face-up card.
    required property string title
    required property bool faceUp
    required property bool matched
    // 0 face down … 1 face up; a card that starts face up starts turned.
    property real turn: faceUp ? 1 : 0

    signal tapped()

    Accessible.role: Accessible.Button
    Accessible.name: faceUp || matched ? title : Texts.tr("memory_card_face_down", Texts.language)
    Accessible.onPressAction: if (!matched) tapped()

    Behavior on turn { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }

    Item {
        id: body
        anchors.fill: parent
        transform: Matrix4x4 {
            // A turn of turn × π about the vertical centre line, perspective 0.001; past the
            // quarter turn the front is drawn turned by a further π, so it is not mirrored.
            readonly property real angle: Math.PI * card.turn + (card.turn > 0.5 ? Math.PI : 0)
            readonly property real c: Math.cos(angle)
            readonly property real s: Math.sin(angle)
            readonly property real cx: card.width / 2
            readonly property real cy: card.height / 2
            // Flat in z, so nothing falls outside the scene's depth range; the perspective
            // divides by w = 1 − 0.001·s·(x − cx) about the card's centre, so the near edge
            // grows and the far one shrinks evenly above and below it.
            matrix: Qt.matrix4x4(c - 0.001 * s * cx, 0, 0, cx - c * cx + 0.001 * s * cx * cx,
                                 -0.001 * s * cy, 1, 0, 0.001 * s * cx * cy,
                                 0, 0, 1, 0,
                                 -0.001 * s, 0, 0, 1 + 0.001 * s * cx)
        }

        Rectangle {
            objectName: "memoryCardBack"
            anchors.fill: parent
            visible: card.turn <= 0.5
            radius: 8
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.primary }
                GradientStop { position: 1; color: Theme.secondary }
            }
            MaterialIcon {
                anchors.centerIn: parent
                name: "auto_stories"
                size: 32
                color: Theme.fade(Theme.onPrimary, 0.7)
            }
        }
        // Always shown, out of sight while the back is up: the covers load with the deal, so a
        // card shows its cover the moment it turns.
        Item {
            objectName: "memoryCardFront"
            anchors.fill: parent
            opacity: card.turn > 0.5 ? 1 : 0
            ThemeShadow {
                anchors.fill: parent
                kind: "subtleShadow"
                cornerRadius: 8
            }
            CachedBookCover {
                anchors.fill: parent
                coverUrl: card.coverUrl
                borderRadius: 8
                fit: "cover"
                // A still box while the cover loads: thirty spinners would turn behind the backs.
                placeholder: Rectangle {
                    radius: 8
                    color: Theme.dark ? "#2B3442" : "#EEEEEE"
                }
                // A cover that cannot be shown names its book, so its pair is still told apart.
                errorView: Rectangle {
                    objectName: "memoryCardTitleFace"
                    radius: 8
                    color: Theme.dark ? "#374151" : "#E0E0E0"
                    PlainLabel {
                        anchors.fill: parent
                        anchors.margins: 6
                        text: card.title
                        wrapMode: Text.WordWrap
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font: Theme.text.labelMedium.font
                        color: Theme.dark ? "#E5E7EB" : "#374151"
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                visible: card.matched
                radius: 8
                color: Theme.fade(Theme.primary, 0.30)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "check_circle"
                    size: 32
                    color: "white"
                }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: !card.matched
        cursorShape: enabled && !card.faceUp ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapped()
    }
}
