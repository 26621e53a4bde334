import QtQuick
import Lumivex.Components

// The rating card's five 30-point stars. The owner binds `rating` to its own and writes
// back what `didFinishTouching` reports, so its rating changes only when the finger is
// lifted; while it moves the control shows the stars under it by itself.
StarRatingControl {
    totalStars: 5
    starSize: 30
    updateOnTouch: true
}
