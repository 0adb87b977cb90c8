pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One curated list: its banner or title, description, languages and tags, how much of it the
// library already holds, its first books, and the import button.
Rectangle {
    id: listCard

    property var card: null
    readonly property bool hasBanner: card !== null && card.coverUrl.length > 0
    readonly property bool complete: card !== null && card.complete
    // Green once every book of the list is in the library.
    readonly property color doneColor: Theme.dark ? "#81C784" : "#2E7D32"

    signal importList(string id)

    objectName: card ? "curatedList_" + card.id : "curatedList"
    implicitHeight: content.implicitHeight + 36
    radius: 18
    color: Theme.surface
    border.width: 1
    border.color: Theme.outlineVariant
    ThemeShadow { anchors.fill: parent; cornerRadius: 18; kind: "subtleShadow"; z: -1 }

    ColumnLayout {
        id: content
        anchors { fill: parent; margins: 18 }
        spacing: 10

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            visible: listCard.hasBanner
            radius: 12
            clip: true
            color: Theme.fade(Theme.primary, 0.12)
            CoverImage {
                anchors.fill: parent
                coverUrl: listCard.hasBanner ? listCard.card.coverUrl : ""
                fit: "cover"
            }
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: parent.height * 0.6
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.65) }
                }
            }
            PlainLabel {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
                text: listCard.card ? listCard.card.title : ""
                color: "white"
                font: Theme.text.titleMedium.font
                elide: Text.ElideRight
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: !listCard.hasBanner
            spacing: 12
            Rectangle {
                Layout.alignment: Qt.AlignTop
                implicitWidth: 40
                implicitHeight: 40
                radius: 12
                color: Theme.fade(listCard.complete ? listCard.doneColor : Theme.primary,
                                  Theme.dark ? 0.24 : 0.1)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: listCard.complete ? "task_alt" : "auto_stories"
                    size: 22
                    color: listCard.complete ? listCard.doneColor : Theme.primary
                }
            }
            PlainLabel {
                objectName: "curatedListTitle"
                Layout.fillWidth: true
                text: listCard.card ? listCard.card.title : ""
                wrapMode: Text.WordWrap
                font: Theme.text.titleMedium.font
                color: Theme.onSurface
            }
        }

        PlainLabel {
            Layout.fillWidth: true
            visible: text.length > 0
            text: listCard.card ? listCard.card.description : ""
            wrapMode: Text.WordWrap
            maximumLineCount: 4
            elide: Text.ElideRight
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
        }

        Flow {
            Layout.fillWidth: true
            spacing: 6
            visible: listCard.card !== null
                     && (listCard.card.languages.length > 0 || listCard.card.tags.length > 0)
            Rectangle {
                visible: listCard.card !== null && listCard.card.languages.length > 0
                implicitWidth: languageRow.implicitWidth + 18
                implicitHeight: 26
                radius: 13
                color: Theme.fade(Theme.primary, Theme.dark ? 0.22 : 0.1)
                RowLayout {
                    id: languageRow
                    anchors.centerIn: parent
                    spacing: 4
                    MaterialIcon { name: "translate"; size: 14; color: Theme.primary }
                    PlainLabel {
                        objectName: "curatedListLanguages"
                        text: listCard.card ? listCard.card.languages : ""
                        font: Theme.text.labelMedium.font
                        color: Theme.primary
                    }
                }
            }
            Repeater {
                model: listCard.card ? listCard.card.tags : []
                delegate: Rectangle {
                    id: tag
                    required property string modelData
                    implicitWidth: tagText.implicitWidth + 16
                    implicitHeight: 26
                    radius: 13
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.outlineVariant
                    PlainLabel {
                        id: tagText
                        anchors.centerIn: parent
                        text: tag.modelData
                        font: Theme.text.labelMedium.font
                        color: Theme.onSurfaceVariant
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 10
            Rectangle {
                objectName: "curatedListProgress"
                Layout.fillWidth: true
                implicitHeight: 8
                radius: 4
                color: Theme.fade(Theme.onSurface, Theme.dark ? 0.16 : 0.08)
                Rectangle {
                    width: parent.width * (listCard.card ? listCard.card.progress : 0)
                    height: parent.height
                    radius: 4
                    color: listCard.complete ? listCard.doneColor : Theme.primary
                }
            }
            PlainLabel {
                objectName: "curatedListCount"
                text: listCard.card ? Texts.count(listCard.card.owned, Texts.language) + " / "
                                     + Texts.count(listCard.card.total, Texts.language) : ""
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Bold
                color: listCard.complete ? listCard.doneColor : Theme.onSurface
            }
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: -4
            text: listCard.card ? listCard.card.progressText : ""
            font: Theme.text.bodySmall.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: listCard.card ? listCard.card.books : []
                delegate: RowLayout {
                    id: bookLine
                    required property string modelData
                    Layout.fillWidth: true
                    spacing: 8
                    MaterialIcon { name: "menu_book"; size: 15; color: Theme.fade(Theme.primary, 0.7) }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: bookLine.modelData
                        elide: Text.ElideRight
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurface
                    }
                }
            }
            PlainLabel {
                objectName: "curatedMoreBooks"
                Layout.fillWidth: true
                Layout.leftMargin: 23
                visible: listCard.card !== null && listCard.card.moreBooks > 0
                text: listCard.card ? listCard.card.moreText : ""
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
        }

        // Keeps the button at the foot of a card stretched to its row's height.
        Item { Layout.fillHeight: true; Layout.minimumHeight: 2 }

        ThemedButton {
            objectName: listCard.card ? "importCurated_" + listCard.card.id : "importCurated"
            Layout.fillWidth: true
            Layout.preferredHeight: 46
            iconName: "add"
            text: Texts.tr("import_list", Texts.language)
            onClicked: listCard.importList(listCard.card.id)
        }
    }
}
