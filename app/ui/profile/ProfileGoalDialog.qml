import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The yearly goal's dialog: a slider of whole books from 1 to 100. `saved(chosen, moved)`:
// an untouched slider keeps the stored goal, also one above 100.
AppDialog {
    id: dialog

    property int chosen: 12
    property bool moved: false
    readonly property color teal: Theme.dark ? "#2dd4bf" : "#0d9488"
    signal saved(int chosen, bool moved)

    function openWith(start) {
        chosen = start
        moved = false
        slider.value = start
        open()
    }

    objectName: "profileGoalDialog"
    showCancel: true
    title: Texts.tr("edit_yearly_goal", Texts.language)
    confirmText: Texts.tr("save", Texts.language)
    onFinished: value => {
        if (value !== undefined)
            dialog.saved(dialog.chosen, dialog.moved)
    }

    body: [
        PlainLabel {
            objectName: "profileGoalChosen"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Texts.plural("books_per_year_count", dialog.chosen, Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
            color: dialog.teal
        },
        Slider {
            id: slider
            objectName: "profileGoalSlider"
            Layout.fillWidth: true
            from: 1
            to: 100
            stepSize: 1
            snapMode: Slider.SnapAlways
            Accessible.name: Texts.plural("books_count", dialog.chosen, Texts.language)
            onMoved: {
                dialog.chosen = Math.round(value)
                dialog.moved = true
            }
        },
        RowLayout {
            Layout.fillWidth: true
            PlainLabel {
                text: Texts.plural("books_count", 1, Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
            Item { Layout.fillWidth: true }
            PlainLabel {
                text: Texts.plural("books_count", 100, Texts.language)
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
        }
    ]
}
