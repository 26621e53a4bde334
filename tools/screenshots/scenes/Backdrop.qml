import QtQuick
import Lumivex

// The peach-to-lavender backdrop behind every scene, with a stand-in screen title.
Rectangle {
    gradient: Gradient {
        GradientStop { position: 0.0; color: Color.palettePeach }
        GradientStop { position: 1.0; color: Color.paletteLavender }
    }

    Text {
        x: Theme.padding
        y: 60
        width: parent.width - 2 * Theme.padding
        wrapMode: Text.Wrap
        text: qsTrId("home_title")
        color: Color.paletteBrown
        font: Theme.roundedFont(28, Font.Bold)
    }
}
