pragma ComponentBehavior: Bound

import QtQuick
import Lumivex.Components
import Lumivex.Creation

// The style strip: every entry of `filters` as a tile, in list order, in a row that
// scrolls sideways without an indicator. The tile of the selected style is marked
// (FilterSelection decides which). A tap hands the tapped entry, the whole record, to
// `selectFilter` every time, also when it is the selected one; whether that is a change
// is the host's concern. The strip keeps no selection of its own.
Item {
    id: root

    // The styles, in display order.
    required property list<filterOption> filters
    // The selected style, while hasSelectedFilter.
    property filterOption selectedFilter
    property bool hasSelectedFilter: false
    readonly property alias tiles: tileRepeater
    readonly property alias flickable: flickable

    // Written with the tapped entry on every tap.
    signal filterSelected(filterOption option)

    function selectFilter(option: filterOption) {
        root.filterSelected(option);
    }

    implicitHeight: 100
    height: 100

    Flickable {
        id: flickable

        objectName: "strip"
        anchors.fill: parent
        contentWidth: row.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: false

        Row {
            id: row

            anchors.verticalCenter: parent.verticalCenter
            leftPadding: Theme.padding
            rightPadding: Theme.padding
            spacing: 12

            Repeater {
                id: tileRepeater

                model: root.filters

                FilterOptionView {
                    id: tile

                    required property filterOption modelData

                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    objectName: "tile_" + modelData.name
                    imageName: modelData.imageName
                    label: modelData.name
                    isSelected: root.hasSelectedFilter && FilterSelection.isSelected(root.selectedFilter, modelData)

                    TapHandler {
                        onTapped: root.selectFilter(tile.modelData)
                    }
                }
            }
        }
    }
}
