pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The authors of a book form: the input with completion from the library's authors and an add
// button, the names as chips, and the look-up's author cards under them.
ColumnLayout {
    id: authors

    required property AuthorFieldController field
    property var profiles: []

    spacing: 8

    FormTextField {
        id: input
        objectName: "authorField"
        Layout.fillWidth: true
        placeholderText: Texts.tr(authors.field.hintKey, Texts.language)
        text: authors.field.input
        onEdited: value => {
            authors.field.input = value
            if (authors.field.options.length > 0)
                completion.open()
            else
                completion.close()
        }
        onAccepted: {
            completion.close()
            authors.field.addInput()
        }
        ToolButton {
            objectName: "addAuthorButton"
            PlainToolTip { text: Texts.tr("tooltip_add_author", Texts.language) }
            Accessible.name: Texts.tr("tooltip_add_author", Texts.language)
            contentItem: MaterialIcon { name: "add_circle"; color: Theme.primary }
            onClicked: {
                completion.close()
                authors.field.addInput()
            }
        }

        CompletionPopup {
            id: completion
            field: input
            // Under the box, over the room its hint keeps.
            below: input.height - 16
            options: authors.field.options
            onChosen: text => {
                authors.field.input = text
                close()
            }
        }
    }

    Flow {
        Layout.fillWidth: true
        visible: authors.field.authors.length > 0
        spacing: 8
        Repeater {
            model: authors.field.authors
            delegate: RemovableChip {
                required property string modelData
                objectName: "authorChip_" + modelData
                iconName: "person"
                text: modelData
                onRemoveClicked: authors.field.remove(modelData)
            }
        }
    }

    Repeater {
        model: authors.profiles
        delegate: Rectangle {
            id: card
            required property var modelData
            Layout.fillWidth: true
            Layout.topMargin: 8
            implicitHeight: cardRow.implicitHeight + 24
            radius: 12
            color: Theme.fade(Theme.primary, 0.05)
            border.width: 1
            border.color: Theme.fade(Theme.primary, 0.15)
            RowLayout {
                id: cardRow
                anchors { fill: parent; margins: 12 }
                spacing: 12
                Rectangle {
                    visible: card.modelData.imageUrl.length > 0
                    Layout.preferredWidth: 60
                    Layout.preferredHeight: 60
                    Layout.alignment: Qt.AlignTop
                    radius: 30
                    clip: true
                    color: Theme.fade(Theme.onSurface, 0.08)
                    MaterialIcon {
                        anchors.centerIn: parent
                        visible: portrait.status !== CoverImage.Ready
                        name: "person"
                        size: 30
                        color: Theme.onSurfaceVariant
                    }
                    CoverImage {
                        id: portrait
                        objectName: "authorPortrait"
                        anchors.fill: parent
                        coverUrl: card.modelData.imageUrl
                        radius: width / 2
                        fit: "cover"
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        text: card.modelData.name
                        font: Theme.text.titleSmall.font
                        color: Theme.onSurface
                    }
                    PlainLabel {
                        visible: card.modelData.dates.length > 0
                        text: card.modelData.dates
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        visible: card.modelData.bio.length > 0
                        text: card.modelData.bio
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        wrapMode: Text.WordWrap
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurface
                    }
                }
            }
        }
    }
}
