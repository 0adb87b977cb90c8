import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One help topic: its icon on the topic's gradient and its title; open, the explanation and the
// button to the feature's page. A tap anywhere toggles it.
AbstractButton {
    id: card

    required property var topic
    required property bool expanded

    signal callToAction()

    padding: 16
    Accessible.name: Texts.tr(topic.titleKey, Texts.language)
    Accessible.role: Accessible.Button

    background: Item {
        ThemeShadow {
            anchors.fill: face
            cornerRadius: 14
            kind: card.expanded ? "cardShadow" : "subtleShadow"
        }
        Rectangle {
            id: face
            anchors.fill: parent
            radius: 14
            color: Theme.surface
            border.width: card.expanded ? 2 : 1
            border.color: card.expanded ? Theme.fade(card.topic.from, 0.5)
                                        : Theme.fade(Theme.onSurface, 0.1)
            Behavior on border.color { ColorAnimation { duration: 300 } }
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        RowLayout {
            spacing: 14
            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 10
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.topic.from }
                    GradientStop { position: 1; color: card.topic.to }
                }
                MaterialIcon {
                    anchors.centerIn: parent
                    name: card.topic.icon
                    codePoint: card.topic.codePoint
                    size: 20
                    color: "white"
                }
            }
            PlainLabel {
                Layout.fillWidth: true
                text: Texts.tr(card.topic.titleKey, Texts.language)
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            MaterialIcon {
                name: "expand_more"
                size: 22
                color: Theme.onSurfaceVariant
                rotation: card.expanded ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 150 } }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: card.expanded
            opacity: card.expanded ? 1 : 0
            spacing: 8
            Behavior on opacity { NumberAnimation { duration: 300 } }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: description.implicitHeight + 24
                radius: 10
                color: Theme.fade(Theme.onSurface, Theme.dark ? 0.06 : 0.04)
                PlainLabel {
                    id: description
                    anchors { fill: parent; margins: 12 }
                    text: Texts.tr(card.topic.descriptionKey, Texts.language)
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    lineHeight: 1.5
                    color: Theme.onSurface
                    wrapMode: Text.WordWrap
                }
            }
            Button {
                objectName: "helpCta_" + card.topic.id
                Layout.alignment: Qt.AlignRight
                visible: card.topic.ctaLabelKey.length > 0 && card.topic.ctaRoute.length > 0
                flat: true
                onClicked: card.callToAction()
                contentItem: RowLayout {
                    spacing: 6
                    PlainLabel {
                        text: Texts.tr(card.topic.ctaLabelKey, Texts.language)
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: card.topic.from
                    }
                    MaterialIcon { name: "arrow_forward"; size: 18; color: card.topic.from }
                }
            }
        }
    }
}
