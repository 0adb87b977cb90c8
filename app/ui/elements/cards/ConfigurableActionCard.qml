import QtQuick
import Vellumora.Ui

// A quick-action tile whose action the user chooses with a long press; the choice is kept under
// `prefKey`. `handlers` maps action ids to functions; an id without one does nothing on tap.
QuickActionCard {
    id: tile

    required property QuickActionsController actions
    required property string prefKey
    required property string defaultActionId
    required property var allowedActionIds
    property var handlers: ({})
    property string currentActionId: defaultActionId
    readonly property var definition: actions ? actions.action(currentActionId) : ({})

    visible: definition.id !== undefined
    iconName: definition.icon || ""
    color: definition.color || Theme.primary
    label: definition.labelKey ? Texts.tr(definition.labelKey, Texts.language) : ""
    showEditBadge: true

    function loadChoice() {
        if (actions)
            currentActionId = actions.storedChoice(prefKey, defaultActionId, allowedActionIds)
    }

    Component.onCompleted: loadChoice()
    onActionsChanged: loadChoice()
    onClicked: {
        const handler = handlers[currentActionId]
        if (typeof handler === "function")
            handler()
    }
    onLongPressed: picker.open()

    ActionPickerDialog {
        id: picker
        objectName: "actionPicker_" + tile.prefKey
        actions: tile.actions ? tile.actions.actions(tile.allowedActionIds) : []
        currentId: tile.currentActionId
        onFinished: value => {
            if (typeof value !== "string")
                return
            tile.actions.storeChoice(tile.prefKey, value)
            tile.currentActionId = value
        }
    }
}
