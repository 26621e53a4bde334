import QtQuick
import Qt5Compat.GraphicalEffects
import Lumivex.Components

// The notice shown instead of the whole app while the service is under maintenance.
// Static: no state and nothing to tap. The splash screen's backdrop shows through.
Item {
    id: root

    objectName: "maintenanceView"

    Item {
        id: group

        anchors.fill: parent
        anchors.leftMargin: 20 + Theme.padding
        anchors.rightMargin: 20 + Theme.padding
        anchors.topMargin: Theme.padding
        anchors.bottomMargin: Theme.padding
        // The shadow follows the symbol and the glyphs; it needs a GPU scene graph.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: DropShadow {
            radius: 10
            samples: 21
            color: Theme.shadow
            horizontalOffset: 0
            verticalOffset: 0
        }

        Column {
            id: stack

            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: Theme.spacing

            // The symbol with its 20 points of padding below.
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 80
                height: 80 + 20

                SystemSymbol {
                    width: 80
                    height: 80
                    name: "wrench.and.screwdriver.fill"
                    color: Theme.black
                }
            }

            Text {
                objectName: "maintenanceTitle"
                width: parent.width
                text: qsTrId("maintenance_view_title")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Color.paletteBrown
                font: Theme.systemFont(Theme.titleSize, Font.Bold)
                bottomPadding: 10
            }

            Text {
                objectName: "maintenanceMessage"
                width: parent.width
                topPadding: Theme.padding
                bottomPadding: Theme.padding
                text: qsTrId("maintenance_view_message")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Color.paletteBrown
                font: Theme.bodyFont
            }
        }
    }
}
