pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The way back up from an opened shelf: "all shelves", the shelves above it, then its own name.
Rectangle {
    id: crumbs

    required property ShelvesScreenController controller

    objectName: "shelvesBreadcrumb"
    implicitHeight: 48
    color: Theme.fade(Theme.surface, 0.9)

    Flickable {
        // In line with the cards, which keep to 960 pixels in wide windows.
        anchors {
            fill: parent
            leftMargin: Math.max(12, (crumbs.width - 960) / 2 + 8)
            rightMargin: 12
        }
        contentWidth: row.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        ScrollBar.horizontal: RowScrollBar {}
        RowLayout {
            id: row
            // Room for the bar under the crumbs.
            height: parent.height - 8
            spacing: 4
            AbstractButton {
                objectName: "breadcrumbRoot"
                onClicked: crumbs.controller.goToRoot()
                contentItem: Row {
                    spacing: 6
                    MaterialIcon {
                        name: "home"
                        size: 20
                        color: Theme.primary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    PlainLabel {
                        text: Texts.tr("all_shelves", Texts.language)
                        color: Theme.primary
                        font: Theme.text.labelLarge.font
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            Repeater {
                model: crumbs.controller.breadcrumb
                delegate: Row {
                    id: crumb
                    required property string modelData
                    required property int index
                    spacing: 4
                    MaterialIcon {
                        name: "chevron_right"
                        size: 18
                        color: Theme.onSurfaceVariant
                        Accessible.ignored: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AbstractButton {
                        objectName: "breadcrumb" + crumb.index
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: crumbs.controller.goToCrumb(crumb.index)
                        contentItem: PlainLabel {
                            text: crumb.modelData
                            color: Theme.primary
                            font: Theme.text.labelLarge.font
                        }
                    }
                }
            }
            MaterialIcon {
                name: "chevron_right"
                size: 18
                color: Theme.onSurfaceVariant
                Accessible.ignored: true
            }
            PlainLabel {
                objectName: "breadcrumbCurrent"
                text: crumbs.controller.currentName
                color: Theme.onSurface
                font.family: Theme.fontFamily
                font.pixelSize: Theme.text.labelLarge.font.pixelSize
                font.bold: true
            }
        }
    }
}
