pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Picks a country: a search field over the favourite countries, then every country by its name
// in the interface language, each with its flag. A tapped row ends the sheet with that country;
// closing it otherwise ends it with none.
BottomSheet {
    id: sheet

    // The picker of the current opening; none while the sheet is closed.
    property CountryPickerController controller: null

    objectName: "countryPickerSheet"
    onOpened: {
        search.text = ""
        search.forceActiveFocus()
    }
    onFinished: value => {
        if (!sheet.controller)
            return
        if (value === undefined)
            sheet.controller.dismiss()
        else
            sheet.controller.choose(value)
    }

    ColumnLayout {
        width: sheet.width
        height: (sheet.parent ? sheet.parent.height * 0.75 : 560) - 36
        spacing: 12

        PlainLabel {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: Texts.tr("country_picker_title", Texts.language)
            font: Theme.text.titleMedium.font
            color: Theme.onSurface
            elide: Text.ElideRight
        }

        AppTextField {
            id: search
            objectName: "countrySearchField"
            iconName: "search"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            placeholderText: Texts.tr("search", Texts.language)
            font: Theme.text.bodyLarge.font
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextEdited: if (sheet.controller) sheet.controller.setQuery(text)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            PlainLabel {
                objectName: "countryPickerEmpty"
                anchors.centerIn: parent
                width: parent.width - 64
                visible: sheet.controller !== null && sheet.controller.empty
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: Texts.tr("country_picker_no_match", Texts.language)
                font: Theme.text.bodyMedium.font
                color: Theme.onSurfaceVariant
            }
            ListView {
                objectName: "countryList"
                anchors.fill: parent
                clip: true
                model: sheet.controller
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Column {
                    id: entry
                    required property int index
                    required property string code
                    required property string name
                    required property string flag
                    required property bool favourite
                    required property bool firstOfAll
                    required property bool current
                    width: ListView.view.width

                    PlainLabel {
                        visible: (entry.favourite && entry.index === 0) || entry.firstOfAll
                        leftPadding: 20
                        topPadding: entry.index === 0 ? 2 : 14
                        bottomPadding: 4
                        text: Texts.tr(entry.favourite ? "country_picker_favourites"
                                                       : "country_picker_all", Texts.language)
                        font: Theme.text.labelMedium.font
                        color: Theme.primary
                    }
                    ItemDelegate {
                        objectName: "countryRow_" + entry.code
                        width: entry.width
                        leftPadding: 20
                        rightPadding: 20
                        onClicked: sheet.finish(entry.index)
                        Accessible.name: entry.name
                        background: Rectangle {
                            color: entry.current ? Theme.fade(Theme.primary, 0.08)
                                                 : parent.hovered ? Theme.fade(Theme.onSurface, 0.04)
                                                                  : "transparent"
                        }
                        contentItem: RowLayout {
                            spacing: 14
                            PlainLabel {
                                Layout.preferredWidth: 30
                                horizontalAlignment: Text.AlignHCenter
                                text: entry.flag
                                font.family: Theme.fontFamily
                                font.pixelSize: 22
                            }
                            PlainLabel {
                                Layout.fillWidth: true
                                text: entry.name
                                elide: Text.ElideRight
                                font: Theme.text.bodyLarge.font
                                color: entry.current ? Theme.primary : Theme.onSurface
                            }
                            MaterialIcon {
                                visible: entry.current
                                name: "check"
                                size: 20
                                color: Theme.primary
                            }
                        }
                    }
                }
            }
        }
    }
}
