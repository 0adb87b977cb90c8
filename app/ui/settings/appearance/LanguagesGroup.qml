pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The languages group: the reading languages as chips, the interface language, the country
// (its sheet) and the city the directory may show (its sheet).
ColumnLayout {
    id: group

    required property LanguageSettingsController controller

    objectName: "languagesGroup"
    spacing: 0

    component Heading: ColumnLayout {
        property string title
        property string description
        Layout.fillWidth: true
        spacing: 2
        PlainLabel {
            Layout.fillWidth: true
            text: parent.title
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(16 * Theme.textScale)
            font.weight: Font.DemiBold
            color: Theme.onSurface
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.Heading
        }
        PlainLabel {
            Layout.fillWidth: true
            visible: text.length > 0
            text: parent.description
            font.family: Theme.fontFamily
            font.pixelSize: Math.round(13 * Theme.textScale)
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }

    Heading {
        title: Texts.tr("languages_reading", Texts.language)
        description: Texts.tr("languages_reading_desc", Texts.language)
    }
    Flow {
        objectName: "readingLanguageChips"
        Layout.fillWidth: true
        Layout.topMargin: 10
        spacing: 8
        Repeater {
            model: group.controller.readingChips
            delegate: AppChip {
                required property var modelData
                objectName: "readingChip_" + modelData.tag
                checkable: true
                checked: modelData.selected
                text: modelData.name
                Accessible.role: Accessible.CheckBox
                Accessible.checked: modelData.selected
                onClicked: group.controller.toggleReadingLanguage(modelData.tag, !modelData.selected)
            }
        }
    }

    Heading {
        Layout.topMargin: 24
        title: Texts.tr("languages_ui", Texts.language)
        description: Texts.tr("languages_ui_desc", Texts.language)
    }
    SettingsDropDown {
        objectName: "interfaceLanguage"
        Accessible.name: Texts.tr("languages_ui", Texts.language)
        Layout.fillWidth: true
        Layout.topMargin: 10
        options: group.controller.uiLanguages.map(l => ({ label: l.name, tag: l.tag }))
        current: group.controller.uiLanguageIndex
        onChosen: index => group.controller.chooseUiLanguage(options[index].tag)
    }

    Heading {
        Layout.topMargin: 24
        title: Texts.tr("settings_country", Texts.language)
    }
    PickerRow {
        objectName: "countryRow"
        Layout.fillWidth: true
        Layout.topMargin: 10
        leading: group.controller.countryFlag
        iconName: "public"
        value: group.controller.countryName
        Accessible.name: Texts.tr("settings_country", Texts.language) + " " + value
        onClicked: group.controller.openCountryPicker()
    }

    ModuleSwitchRow {
        objectName: "shareCity"
        Layout.fillWidth: true
        Layout.topMargin: 16
        iconName: "location_city"
        title: Texts.tr("settings_share_city", Texts.language)
        subtitle: Texts.tr("settings_share_city_desc", Texts.language)
        value: group.controller.shareCity
        onToggledTo: on => group.controller.setShareCity(on)
    }
    PickerRow {
        objectName: "cityRow"
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: group.controller.shareCity
        iconName: "location_city"
        value: group.controller.cityState === "none"
               ? Texts.tr("settings_city_pick", Texts.language)
               : group.controller.cityState === "known" ? group.controller.cityName
                                                        : Texts.tr("settings_city_unknown", Texts.language)
        detail: group.controller.cityState === "known" ? group.controller.cityRegion : ""
        Accessible.name: Texts.tr("settings_open_city_picker_a11y", Texts.language)
        onClicked: group.controller.openCityPicker()
    }

    CountryPickerSheet {
        controller: group.controller.countryPicker
        onControllerChanged: if (controller) open()
    }
    CityPickerSheet {
        controller: group.controller.location.cityPicker
        onControllerChanged: if (controller) open()
    }
}
