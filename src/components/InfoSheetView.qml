import QtQuick
import Lumivex.Components

// A card at the bottom of the space its presenter gives it, with a title, a text and an
// "ok" button. It follows a downward drag and asks to be closed by `dismissed`: past 80
// points down, or a tap on the button's 44-point area. A card that stays moves back to its
// resting place with the screens' spring, as every change inside the sheet moves. The
// presenter's state closes it; the presenter owns the size, the backdrop and its coming
// and going.
Item {
    id: root

    required property string titleKey
    required property string subtitleKey
    // The translation of the drag in progress; zero at rest and once the finger is lifted.
    property size dragOffset: Qt.size(0, 0)
    // How far below its resting place the card is drawn: with the finger while it drags,
    // then back with the spring.
    readonly property alias cardOffset: offsetSpring.value
    readonly property alias offsetSpring: offsetSpring
    readonly property real minimumDragDistance: 10
    readonly property real dismissDistance: 80
    readonly property alias card: card
    readonly property alias tapArea: tapArea

    signal dismissed()

    function dismiss() {
        root.dismissed();
    }

    // Only downward translations are kept: at or above the drag's start the card stays
    // at its last downward offset.
    function trackDrag(translation) {
        if (translation.height > 0)
            dragOffset = Qt.size(translation.width, translation.height);
    }

    function endDrag(translation) {
        if (translation.height > dismissDistance)
            dismiss();
    }

    onDragOffsetChanged: {
        if (dragArea.dragging)
            offsetSpring.jumpTo(root.dragOffset.height);
        else
            offsetSpring.moveTo(root.dragOffset.height);
    }

    SpringValue {
        id: offsetSpring
    }

    // Escape closes the sheet as its button does.
    EscapeAction {
        onTriggered: root.dismiss()
    }

    Rectangle {
        id: card

        objectName: "card"
        anchors.bottom: parent.bottom
        width: parent.width
        height: cardContent.implicitHeight
        radius: 15
        color: Theme.white
        // Vertical only: the width of the translation is never used.
        transform: Translate {
            y: root.cardOffset
        }

        CardShadow {
            blurRadius: 5
            cornerRadius: card.radius
        }

        // The rows' stack is padded at the sides, and each text again within it.
        Column {
            id: cardContent

            x: Theme.padding
            width: parent.width - 2 * Theme.padding
            spacing: 20

            Text {
                objectName: "title"
                x: Theme.padding
                width: parent.width - 2 * Theme.padding
                topPadding: Theme.padding
                text: Strings.text(root.titleKey)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.black
                font: Theme.headlineFont
            }

            Text {
                objectName: "subtitle"
                x: Theme.padding
                width: parent.width - 2 * Theme.padding
                text: Strings.text(root.subtitleKey)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.black
                font: Theme.subheadlineFont
            }

            // The button centred between two spacers: a third of the row, 100 to 200 wide.
            Item {
                id: buttonRow

                width: parent.width
                height: tapArea.height + 50

                Rectangle {
                    id: okButton

                    objectName: "okButton"
                    anchors.centerIn: tapArea
                    width: tapArea.width
                    height: 44
                    radius: 7
                    color: Color.paletteAccent

                    Text {
                        anchors.centerIn: parent
                        text: qsTrId("ok")
                        color: Theme.white
                        font: Theme.headlineFont
                    }
                }

                // The whole 44-point area in front of the button takes the tap.
                Item {
                    id: tapArea

                    objectName: "tapArea"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.max(100, Math.min(200, buttonRow.width / 3))
                    height: 44
                }
            }
        }
    }

    // One handler for the whole card: a movement of at least 10 points is a drag,
    // anything shorter is a tap, which closes the sheet when it lands on the tap area.
    MouseArea {
        id: dragArea

        property point start
        property bool dragging: false

        function translationTo(mouse) {
            const p = mapToItem(root, mouse.x, mouse.y);
            return Qt.size(p.x - start.x, p.y - start.y);
        }

        x: card.x
        y: card.y
        width: card.width
        height: card.height
        preventStealing: true

        onPressed: mouse => {
            start = mapToItem(root, mouse.x, mouse.y);
            dragging = false;
        }
        onPositionChanged: mouse => {
            const translation = translationTo(mouse);
            if (!dragging && Math.hypot(translation.width, translation.height) >= root.minimumDragDistance)
                dragging = true;
            if (dragging)
                root.trackDrag(translation);
        }
        onReleased: mouse => {
            const dragged = dragging;
            dragging = false;
            if (dragged) {
                root.endDrag(translationTo(mouse));
            } else {
                const p = mapToItem(tapArea, mouse.x, mouse.y);
                if (tapArea.contains(p))
                    root.dismiss();
            }
            root.dragOffset = Qt.size(0, 0);
        }
        onCanceled: {
            dragging = false;
            root.dragOffset = Qt.size(0, 0);
        }
    }
}
