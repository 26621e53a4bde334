import QtQuick
import QtTest
import Lumivex

// Escape goes to the topmost action on screen, and to that one only.
Item {
    id: screen

    width: 390
    height: 844

    // Three overlays as siblings, the middle one with two nested actions; `heard` lists
    // which actions Escape reached, in order.
    Component {
        id: sceneComponent

        Item {
            id: scene

            property var heard: []
            property alias lower: lower
            property alias upper: upper
            property alias raised: raised
            property alias inner: inner

            function hear(name) {
                scene.heard = scene.heard.concat([name]);
            }

            anchors.fill: parent

            Item {
                id: lowerOverlay

                anchors.fill: parent

                EscapeAction {
                    id: lower

                    onTriggered: scene.hear("lower")
                }
            }

            Item {
                id: upperOverlay

                anchors.fill: parent

                EscapeAction {
                    id: upper

                    onTriggered: scene.hear("upper")
                }

                Item {
                    anchors.fill: parent

                    EscapeAction {
                        id: inner

                        visible: false
                        onTriggered: scene.hear("inner")
                    }
                }
            }

            // Declared first, drawn above the others by its z.
            Item {
                anchors.fill: parent
                z: -1

                EscapeAction {
                    id: raised

                    enabled: false
                    onTriggered: scene.hear("raised")
                }
            }
        }
    }

    TestCase {
        name: "EscapeAction"
        when: windowShown

        function makeScene() {
            const scene = createTemporaryObject(sceneComponent, screen);
            verify(scene);
            return scene;
        }

        function test_theTopmostOnScreenHearsIt_data() {
            return [
                { tag: "the later of two siblings", change: () => {}, heard: ["upper"] },
                { tag: "an item inside the later one", change: s => s.inner.visible = true, heard: ["inner"] },
                { tag: "a hidden one is skipped", change: s => s.upper.visible = false, heard: ["lower"] },
                { tag: "a disabled one is skipped", change: s => s.upper.enabled = false, heard: ["lower"] },
                { tag: "a higher z wins over order", change: s => { s.raised.enabled = true; s.raised.parent.z = 1; }, heard: ["raised"] },
                { tag: "a lower z loses", change: s => s.raised.enabled = true, heard: ["upper"] }
            ];
        }

        function test_theTopmostOnScreenHearsIt(data) {
            const scene = makeScene();
            data.change(scene);
            keyClick(Qt.Key_Escape);
            compare(scene.heard, data.heard);
        }

        // Escape with a modifier is another shortcut.
        function test_onlyAPlainPressCounts() {
            const scene = makeScene();
            keyClick(Qt.Key_Escape, Qt.ShiftModifier);
            keyClick(Qt.Key_Escape, Qt.ControlModifier);
            compare(scene.heard, []);
            keyClick(Qt.Key_Escape);
            keyClick(Qt.Key_Escape);
            compare(scene.heard, ["upper", "upper"]);
        }
    }
}
