pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The pages the bottom bar has no room for: games, settings and help.
BottomSheet {
    id: sheet

    required property ShellController controller

    objectName: "moreSheet"
    onFinished: value => {
        if (value)
            sheet.controller.goTo(value)
    }

    ColumnLayout {
        width: sheet.width
        spacing: 0

        Repeater {
            model: sheet.controller.moreItems
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                objectName: "moreItem_" + modelData.route.substring(1)
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                highlighted: modelData.highlighted
                Accessible.selected: modelData.highlighted
                onClicked: sheet.finish(modelData.route)
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon {
                        name: entry.modelData.icon
                        color: entry.modelData.highlighted ? Theme.primary : Theme.onSurfaceVariant
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr(entry.modelData.labelKey, Texts.language)
                        font: Theme.text.bodyLarge.font
                        color: entry.modelData.highlighted ? Theme.primary : Theme.onSurface
                    }
                }
            }
        }
        Item { Layout.preferredHeight: 12 }
    }
}
