import QtQuick
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// One of the theme's shadows under `source`: "cardShadow" (the default), "subtleShadow",
// "elevatedShadow" or "glowShadow" (the primary colour, or `glowColor`).
DropShadow {
    property string kind: "cardShadow"
    property color glowColor: Theme.primary
    readonly property var shadow: Theme.design[kind]

    horizontalOffset: shadow.offsetX
    verticalOffset: shadow.offsetY
    radius: shadow.blur
    samples: Math.ceil(shadow.blur) * 2 + 1
    spread: shadow.spread > 0 ? Math.min(shadow.spread / Math.max(shadow.blur, 1), 1) : 0
    color: kind === "glowShadow" ? Theme.fade(glowColor, 0.4) : shadow.color
    transparentBorder: true
}
