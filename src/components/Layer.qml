import QtQuick

// What a Loader with an inline component does, for files whose components are bound to
// their document (`pragma ComponentBehavior: Bound`, so qmllint can check what they reach
// outside), which Qt 6.4's Loader refuses to build: the one delegate exists while
// `active`, made afresh each time it turns true, as the layer's child. The layer fills
// its parent; the delegate places and sizes itself in it (`anchors.fill: parent`). When
// `active` turns false the delegate leaves the screen at once.
Item {
    id: root

    property bool active: false
    default property Component delegate
    readonly property Item item: shown.item

    function update() {
        if (root.active && !shown.item && root.delegate) {
            shown.item = root.delegate.createObject(root) as Item;
        } else if (!root.active && shown.item) {
            const gone = shown.item;
            shown.item = null;
            gone.visible = false;
            gone.destroy();
        }
    }

    anchors.fill: parent
    visible: shown.item !== null
    onActiveChanged: root.update()
    Component.onCompleted: root.update()

    QtObject {
        id: shown

        property Item item: null
    }
}
