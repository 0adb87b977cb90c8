import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// The core's loan rules: the default duration (a long press on it takes a week off), whether a
// loan may take its own duration, and how many days before the due date the reminder comes.
Rectangle {
    id: card

    required property LoanSettingsEditor editor

    objectName: "loanSettingsCard"
    implicitHeight: column.implicitHeight + 20
    radius: 12
    color: Theme.fade(Theme.onSurface, 0.025)
    border.width: 1
    border.color: Theme.divider.color

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 10 }
        spacing: 6

        PlainLabel {
            Layout.fillWidth: true
            Layout.leftMargin: 4
            text: Texts.tr("loan_duration_settings_title", Texts.language)
            font: Theme.text.titleSmall.font
            color: Theme.onSurface
            wrapMode: Text.WordWrap
        }
        StepperRow {
            objectName: "loanDuration"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            iconName: "timer"
            label: Texts.tr("loan_duration_default_label", Texts.language)
            valueText: card.editor.durationText
            canDecrease: card.editor.canShortenDuration
            canIncrease: card.editor.canLengthenDuration
            longPressEnabled: true
            onDecreased: card.editor.decreaseDuration()
            onIncreased: card.editor.increaseDuration()
            onLongPressed: card.editor.shortenDurationByWeek()
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider.color }
        ModuleSwitchRow {
            objectName: "loanPerBook"
            Layout.fillWidth: true
            iconName: "auto_stories"
            title: Texts.tr("loan_duration_per_book_toggle", Texts.language)
            subtitle: Texts.tr("loan_duration_per_book_desc", Texts.language)
            value: card.editor.perBook
            onToggledTo: on => card.editor.setPerBook(on)
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider.color }
        StepperRow {
            objectName: "loanReminder"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            iconName: "notifications"
            label: Texts.tr("loan_reminder_days_label", Texts.language)
            valueText: card.editor.reminderText
            canDecrease: card.editor.canRemindLater
            canIncrease: card.editor.canRemindEarlier
            onDecreased: card.editor.decreaseReminder()
            onIncreased: card.editor.increaseReminder()
        }
    }
}
