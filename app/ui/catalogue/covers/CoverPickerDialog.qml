pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The covers found online, one per page with its catalogue's badge; answers the address of the
// page shown, or none.
Dialog {
    id: dialog

    property var outcome: undefined
    readonly property CoverPickerModel picker: CoverPickerModel {}

    signal finished(var value)

    function show(candidates) {
        picker.candidates = candidates
        pages.currentIndex = 0
        open()
    }

    objectName: "coverPickerDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: Texts.tr("cover_pick_title", Texts.language)
    onAboutToShow: outcome = undefined
    onClosed: finished(outcome)

    background: Rectangle { radius: 20; color: Theme.surface }
    header: PlainLabel {
        text: dialog.title
        padding: 24
        bottomPadding: 0
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
    }

    contentItem: ColumnLayout {
        spacing: 12

        SwipeView {
            id: pages
            Layout.preferredWidth: 280
            Layout.preferredHeight: 320
            clip: true
            onCurrentIndexChanged: dialog.picker.currentIndex = currentIndex

            Repeater {
                model: dialog.picker.candidates
                delegate: Item {
                    id: slide
                    required property var modelData

                    ColumnLayout {
                        anchors.centerIn: parent
                        spacing: 10

                        CachedBookCover {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 160
                            Layout.preferredHeight: 240
                            coverUrl: slide.modelData.coverUrl
                            fit: "contain"
                            borderRadius: 8
                        }
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: badge.implicitWidth + 16
                            implicitHeight: badge.implicitHeight + 6
                            radius: 6
                            color: slide.modelData.color
                            PlainLabel {
                                id: badge
                                anchors.centerIn: parent
                                text: slide.modelData.label
                                color: "white"
                                font.bold: true
                                font.pixelSize: 11
                            }
                        }
                    }
                }
            }
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.picker.showDots
            spacing: 6
            Repeater {
                model: dialog.picker.dotCount
                delegate: Rectangle {
                    required property int index
                    width: index === dialog.picker.currentIndex ? 16 : 6
                    height: 6
                    radius: 3
                    color: index === dialog.picker.currentIndex ? Theme.primary
                                                                : Theme.fade(Theme.onSurface, 0.25)
                    Behavior on width { NumberAnimation { duration: 200 } }
                }
            }
        }
        PlainLabel {
            objectName: "coverPickerCounter"
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.picker.showDots
            text: dialog.picker.counterText
            font: Theme.text.labelMedium.font
            color: Theme.onSurfaceVariant
        }
    }

    footer: DialogButtonBox {
        background: null
        padding: 16
        ThemedButton {
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.close()
        }
        ThemedButton {
            objectName: "coverPickerUse"
            text: Texts.tr("cover_use_button", Texts.language)
            onClicked: {
                dialog.outcome = dialog.picker.chosenAddress
                dialog.close()
            }
        }
    }
}
