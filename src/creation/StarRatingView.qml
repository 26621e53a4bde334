import QtQuick
import Lumivex.Components

// The rating card's five 30-point stars. The card's rating changes only when the finger
// is lifted; while it moves the control shows the stars under it by itself.
StarRatingControl {
    id: root

    // The object holding the rating (the card's state) and the property's name.
    required property QtObject ratingOwner
    property string ratingName: "rating"

    totalStars: 5
    starSize: 30
    updateOnTouch: true
    rating: ratingOwner ? ratingOwner[ratingName] : 0
    onDidFinishTouching: finished => {
        if (root.ratingOwner)
            root.ratingOwner[root.ratingName] = finished;
    }
}
