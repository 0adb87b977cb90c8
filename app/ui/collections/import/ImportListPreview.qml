pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A list ready to import: its preview card, the status its books get, and the two actions.
ColumnLayout {
    id: preview

    required property ImportSharedListController controller

    spacing: 16

    Rectangle {
        objectName: "importPreviewCard"
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 40
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.outlineVariant
        ThemeShadow { anchors.fill: parent; cornerRadius: 18; kind: "subtleShadow"; z: -1 }
        ColumnLayout {
            id: card
            anchors { fill: parent; margins: 20 }
            spacing: 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 48
                    implicitHeight: 48
                    radius: 14
                    color: Theme.fade(Theme.primary, Theme.dark ? 0.22 : 0.1)
                    MaterialIcon { anchors.centerIn: parent; name: "collections_bookmark"; size: 26; color: Theme.primary }
                }
                PlainLabel {
                    objectName: "importPreviewTitle"
                    Layout.fillWidth: true
                    text: preview.controller ? preview.controller.previewTitle : ""
                    // A stranger's list: however long its title, the card lays out a few lines.
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: Theme.text.titleLarge.font
                    color: Theme.onSurface
                }
            }
            PlainLabel {
                objectName: "importPreviewDescription"
                Layout.fillWidth: true
                visible: text.length > 0
                text: preview.controller ? preview.controller.previewDescription : ""
                wrapMode: Text.WordWrap
                maximumLineCount: 8
                elide: Text.ElideRight
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
            }
            RowLayout {
                Layout.fillWidth: true
                visible: preview.controller !== null && preview.controller.bookCount >= 0
                spacing: 8
                MaterialIcon { name: "menu_book"; size: 18; color: Theme.primary }
                Label {
                    objectName: "importPreviewBookCount"
                    Layout.fillWidth: true
                    text: Texts.plural("books_count", preview.controller ? preview.controller.bookCount : 0,
                                      Texts.language)
                    textFormat: Text.PlainText
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: preview.controller !== null && preview.controller.contributor.length > 0
                spacing: 8
                MaterialIcon { name: "person"; size: 18; color: Theme.primary }
                PlainLabel {
                    objectName: "importPreviewContributor"
                    Layout.fillWidth: true
                    text: Texts.trWith("import_by_contributor",
                                        { "name": preview.controller ? preview.controller.contributor : "" },
                                        Texts.language)
                    elide: Text.ElideRight
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                }
            }
        }
    }

    Label {
        Layout.fillWidth: true
        Layout.topMargin: 4
        text: Texts.tr("import_status_after", Texts.language)
        textFormat: Text.PlainText
        font: Theme.text.titleSmall.font
        color: Theme.onSurface
    }

    ComboBox {
        id: status
        objectName: "importStatusPicker"
        Layout.fillWidth: true
        model: preview.controller ? preview.controller.statusOptions : []
        currentIndex: model.findIndex(o => preview.controller && o.value === preview.controller.status)
        onActivated: index => preview.controller.status = model[index].value
        contentItem: RowLayout {
            spacing: 10
            MaterialIcon {
                Layout.leftMargin: 12
                name: status.currentIndex >= 0 ? status.model[status.currentIndex].icon : ""
                size: 20
                color: Theme.primary
            }
            Label {
                Layout.fillWidth: true
                text: status.currentIndex >= 0
                      ? Texts.tr(status.model[status.currentIndex].labelKey, Texts.language) : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.text.bodyLarge.font
                color: Theme.onSurface
            }
        }
        delegate: ItemDelegate {
            id: option
            required property var modelData
            required property int index
            objectName: "importStatus_" + modelData.value
            width: status.width
            highlighted: status.highlightedIndex === index
            contentItem: RowLayout {
                spacing: 10
                MaterialIcon { name: option.modelData.icon; size: 20; color: Theme.primary }
                Label {
                    Layout.fillWidth: true
                    text: Texts.tr(option.modelData.labelKey, Texts.language)
                    textFormat: Text.PlainText
                    font: Theme.text.bodyLarge.font
                    color: Theme.onSurface
                }
            }
        }
    }

    ThemedButton {
        objectName: "importCollectionButton"
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.preferredHeight: 52
        iconName: "download"
        text: Texts.tr("import_collection", Texts.language)
        onClicked: preview.controller.importCollection()
    }

    ThemedButton {
        objectName: "chooseDifferentFileButton"
        Layout.alignment: Qt.AlignHCenter
        kind: "text"
        text: Texts.tr("choose_different_file", Texts.language)
        onClicked: preview.controller.chooseDifferentFile()
    }
}
