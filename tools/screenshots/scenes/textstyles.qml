import QtQuick
import Lumivex

// The text styles and the named colours of the palette.
Item {
    Backdrop { anchors.fill: parent }

    Column {
        x: Theme.padding
        y: 120
        spacing: Theme.spacing

        Text { text: "Large title 34"; font: Theme.largeTitleFont }
        Text { text: "Title 28"; font: Theme.titleFont }
        Text { text: "Title 2 22"; font: Theme.title2Font }
        Text { text: "Headline 17 semibold"; font: Theme.headlineFont }
        Text { text: "Body 17"; font: Theme.bodyFont }
        Text { text: "Subheadline 15"; font: Theme.subheadlineFont }
        Text { text: "Footnote 13"; font: Theme.footnoteFont }
        Text { text: "Caption 12"; font: Theme.captionFont }
        Text { text: "Rounded 18 semibold"; font: Theme.roundedFont(18, Font.DemiBold) }

        Flow {
            width: 360
            spacing: 6

            Repeater {
                model: [Color.paletteCharcoal, Color.palettePeach, Color.paletteLavender, Color.paletteAccent,
                        Color.paletteApricot, Color.palettePink, Color.paletteGray, Color.paletteBrown,
                        Color.paletteLightOrange, Color.paletteOrchid]

                Rectangle {
                    required property color modelData

                    width: 30
                    height: 30
                    radius: 6
                    color: modelData
                    border.color: Theme.gray
                }
            }
        }
    }
}
