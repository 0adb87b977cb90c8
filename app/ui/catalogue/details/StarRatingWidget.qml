pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// Five stars for a rating of 0 to 10 (each unit half a star). Tapping star i sets 2 x i, or
// clears the rating when it already is 2 x i; half stars only come from stored ratings.
Row {
    id: stars

    // A number 0..10, or null for no rating.
    property var rating: null
    readonly property real value: rating === null || rating === undefined ? 0 : rating / 2

    signal ratingChosen(var newRating)

    spacing: 0
    Accessible.role: Accessible.Slider
    Accessible.name: Texts.tr("rating_accessible_name", Texts.language)
                         .replace("{value}", Texts.decimal(value, 1, Texts.language))

    Repeater {
        model: 5
        delegate: Item {
            id: star
            required property int index
            readonly property int position: index + 1
            objectName: "star" + position
            width: 36
            height: 32
            MaterialIcon {
                anchors.centerIn: parent
                size: 32
                name: stars.value >= star.position ? "star"
                      : (stars.value >= star.position - 0.5 ? "star_half" : "star_border")
                color: stars.value >= star.position - 0.5 ? "#FFC107" : Theme.fade("#9E9E9E", 0.4)
            }
            TapHandler {
                onTapped: stars.ratingChosen(stars.rating === 2 * star.position
                                              ? null : 2 * star.position)
            }
        }
    }
}
