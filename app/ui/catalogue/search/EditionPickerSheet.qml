pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The editions of one work, one per page with its cover, publisher, year, language and ISBN;
// "select this edition" answers the page shown. It shows the form's open picker and closes when
// that ends; closing it otherwise ends the picker without a choice.
BottomSheet {
    id: sheet

    property EditionPickerModel picker: null

    objectName: "editionPickerSheet"
    onPickerChanged: {
        if (picker) {
            pages.page = 0
            open()
        } else {
            close()
        }
    }
    onFinished: if (picker) picker.dismiss()

    ColumnLayout {
        width: sheet.width
        height: Math.min(implicitHeight, sheet.parent ? sheet.parent.height * 0.7 : 520)
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.bottomMargin: 12
            spacing: 4
            PlainLabel {
                text: Texts.tr("select_edition", Texts.language)
                font: Theme.text.labelLarge.font
                color: Theme.primary
            }
            PlainLabel {
                objectName: "editionPickerTitle"
                Layout.fillWidth: true
                text: sheet.picker ? sheet.picker.title : ""
                font.family: "Serif"
                font.pixelSize: 22
                font.bold: true
                color: Theme.onSurface
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PlainLabel {
                Layout.fillWidth: true
                visible: text.length > 0
                text: sheet.picker ? sheet.picker.author : ""
                font: Theme.text.labelMedium.font
                color: Theme.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.outlineVariant }

        PageView {
            id: pages
            objectName: "editionPages"
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            model: sheet.picker ? sheet.picker.editions : []
            onPageRequested: index => {
                sheet.picker.currentIndex = index
                page = index
            }
            delegate: Item {
                id: slide

                required property var modelData
                required property int index

                objectName: "editionPage" + index
                width: ListView.view.width
                height: ListView.view.height

                RowLayout {
                    anchors { fill: parent; leftMargin: 24; rightMargin: 24; topMargin: 24; bottomMargin: 24 }
                    spacing: 20

                    EditionCoverTile {
                        Layout.preferredWidth: 100
                        Layout.preferredHeight: 150
                        Layout.alignment: Qt.AlignVCenter
                        tile: ({ tileColor: sheet.picker.tileColor, letter: sheet.picker.tileLetter,
                                 coverUrl: slide.modelData.coverUrl, hasSource: slide.modelData.hasSource,
                                 sourceLabel: slide.modelData.sourceLabel,
                                 sourceColor: slide.modelData.sourceColor })
                        letterSize: 40
                        badgeFontSize: 10
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 0
                        RowLayout {
                            Layout.fillWidth: true
                            visible: slide.modelData.publisher.length > 0
                            spacing: 6
                            MaterialIcon { name: "business"; size: 18; color: Theme.primary }
                            PlainLabel {
                                objectName: "editionPublisher"
                                Layout.fillWidth: true
                                text: slide.modelData.publisher
                                font: Theme.text.titleSmall.font
                                color: Theme.onSurface
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                        Item { implicitHeight: 12 }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            EditionChip {
                                visible: slide.modelData.hasYear
                                iconName: "calendar_today"
                                text: slide.modelData.year
                            }
                            EditionChip {
                                visible: slide.modelData.language.length > 0
                                iconName: "language"
                                text: slide.modelData.language
                            }
                            EditionChip {
                                visible: slide.modelData.isbn.length > 0
                                iconName: "qr_code"
                                text: "ISBN"
                            }
                        }
                        PlainLabel {
                            Layout.topMargin: 8
                            visible: slide.modelData.isbn.length > 0
                            text: slide.modelData.isbn
                            font.family: "monospace"
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }

        Row {
            Layout.alignment: Qt.AlignHCenter
            visible: sheet.picker !== null && sheet.picker.showDots
            spacing: 6
            Repeater {
                model: sheet.picker ? sheet.picker.dotCount : 0
                delegate: Rectangle {
                    required property int index
                    readonly property bool active: sheet.picker !== null
                                                   && index === sheet.picker.highlightedDot
                    objectName: "editionDot" + index
                    width: active ? 16 : 6
                    height: 6
                    radius: 3
                    color: active ? Theme.primary : Theme.fade(Theme.onSurface, 0.25)
                    Behavior on width { NumberAnimation { duration: 200 } }
                    Behavior on color { ColorAnimation { duration: 200 } }
                }
            }
        }
        PlainLabel {
            objectName: "editionCounter"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            visible: sheet.picker !== null && sheet.picker.showDots
            text: sheet.picker ? sheet.picker.counterText : ""
            font: Theme.text.labelMedium.font
            color: Theme.onSurfaceVariant
        }

        ThemedButton {
            objectName: "selectEditionButton"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            text: Texts.tr("select_this_edition", Texts.language)
            iconName: "check_circle"
            onClicked: sheet.picker.select()
        }
    }
}
