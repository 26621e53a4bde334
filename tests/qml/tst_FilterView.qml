import QtQuick
import QtTest
import Lumivex
import LumivexTest

Item {
    id: window

    width: 390
    height: 300

    QtObject {
        id: host

        property var selected: null
        property var writes: []
    }

    // A colour no thumbnail has, behind the strip.
    Rectangle {
        id: backdrop

        anchors.fill: parent
        color: "#FF00FF"
    }

    Component {
        id: stripComponent

        FilterView {
            width: window.width
            selectedFilter: host.selected
            onFilterSelected: option => {
                host.writes = host.writes.concat([option]);
                host.selected = option;
            }
        }
    }

    TestCase {
        name: "FilterView"
        when: windowShown

        readonly property var entries: [
            Styles.make("Anime", 1, "anime"),
            Styles.make("Cyberpunk", 5, "cyberpunk"),
            Styles.make("Café", 7, "no_such_thumbnail"),
            Styles.make("A caption much longer than ninety points", 9, "ghibli"),
            Styles.make("Ghibli", 3, "ghibli")
        ]

        function init() {
            host.selected = null;
            host.writes = [];
        }

        function makeStrip(filters) {
            const strip = createTemporaryObject(stripComponent, window, { filters: filters });
            verify(strip);
            return strip;
        }

        function tile(strip, index) {
            return strip.tiles.itemAt(index);
        }

        // Selected: blue tint, blue glow of radius 8, blue border 2.5 wide, blue caption.
        function isMarked(t) {
            const glow = findChild(t, "glow");
            return t.isSelected && t.outline.border.color === Theme.blue && t.outline.border.width === 2.5
                   && t.outline.width === 80 + 2.5
                   && Qt.colorEqual(findChild(t, "background").color, Qt.rgba(0, 122 / 255, 1, 0.2))
                   && t.caption.color === Theme.blue && glow.visible && Qt.colorEqual(glow.color, Theme.blue)
                   && glow.blurRadius === 8;
        }

        // Not selected: gray tint, no glow, white border 2 wide, caption in the primary colour.
        function isPlain(t) {
            return !t.isSelected && t.outline.border.color === Theme.white && t.outline.border.width === 2
                   && t.outline.width === 80 + 2
                   && Qt.colorEqual(findChild(t, "background").color, Qt.rgba(142 / 255, 142 / 255, 147 / 255, 0.3))
                   && t.caption.color === Theme.primary && !findChild(t, "glow").visible;
        }

        // Tiles 12 apart, the row inset by the default padding inside the scrolled content;
        // each thumbnail 80 × 80 with corners of 10 over a caption in the caption style, 4
        // below it.
        function test_geometry() {
            const strip = makeStrip(entries);
            const content = strip.flickable.contentItem;
            compare(tile(strip, 0).mapToItem(content, 0, 0).x, 16);
            for (let i = 1; i < entries.length; ++i)
                compare(tile(strip, i).x - (tile(strip, i - 1).x + 90), 12);
            const last = tile(strip, entries.length - 1);
            compare(strip.flickable.contentWidth - last.mapToItem(content, 90, 0).x, 16);
            const t = tile(strip, 0);
            const background = findChild(t, "background");
            compare(background.width, 80);
            compare(background.height, 80);
            compare(background.radius, 10);
            compare(t.caption.font.pixelSize, 12);
            compare(t.caption.topPadding, 4);
            compare(t.caption.mapToItem(t, 0, 0).y, 80 + Theme.spacing);
        }

        function test_emptyListKeepsTheHeight() {
            const strip = makeStrip([]);
            compare(strip.height, 100);
            compare(strip.tiles.count, 0);
        }

        function test_tilesInListOrderWithoutSelection() {
            const strip = makeStrip(entries);
            compare(strip.tiles.count, entries.length);
            for (let i = 0; i < entries.length; ++i) {
                compare(tile(strip, i).label, entries[i].name);
                verify(isPlain(tile(strip, i)), entries[i].name);
                compare(tile(strip, i).width, 90);
            }
            // Tiles wider together than the screen scroll.
            verify(strip.flickable.contentWidth > strip.width);
        }

        function test_tapMarksTheTileAndUnmarksThePrevious() {
            const strip = makeStrip(entries);
            mouseClick(tile(strip, 1));
            verify(isMarked(tile(strip, 1)));
            mouseClick(tile(strip, 0));
            verify(isMarked(tile(strip, 0)));
            verify(isPlain(tile(strip, 1)));
        }

        function test_tappingTheSelectedTileWritesTheWholeRecordAgain() {
            const strip = makeStrip(entries);
            mouseClick(tile(strip, 1));
            mouseClick(tile(strip, 1));
            compare(host.writes.length, 2);
            compare(host.writes[1].name, "Cyberpunk");
            compare(host.writes[1].mode, 5);
            compare(host.writes[1].imageName, "cyberpunk");
            verify(isMarked(tile(strip, 1)));
        }

        function test_selectionByName_data() {
            return [
                { tag: "other mode and thumbnail", selected: Styles.make("Ghibli", 99, "x"), marked: 4 },
                { tag: "name not in the list", selected: Styles.make("Sketch", 1, "anime"), marked: -1 },
                { tag: "canonically equal name", selected: Styles.make("Cafe\u0301", 7, "x"), marked: 2 },
                { tag: "no selection", selected: null, marked: -1 }
            ];
        }

        function test_selectionByName(data) {
            host.selected = data.selected;
            const strip = makeStrip(entries);
            for (let i = 0; i < entries.length; ++i)
                verify(i === data.marked ? isMarked(tile(strip, i)) : isPlain(tile(strip, i)), entries[i].name);
        }

        function test_missingThumbnailKeepsBackgroundBorderAndCaption() {
            const strip = makeStrip(entries);
            const t = tile(strip, 2);
            // A picture that cannot be read has no size.
            compare(t.thumbnail.implicitWidth, 0);
            const background = findChild(t, "background");
            verify(background.visible);
            compare(background.width, 80);
            compare(background.height, 80);
            verify(t.outline.visible);
            compare(t.caption.text, "Café");
            verify(tile(strip, 0).thumbnail.implicitWidth > 0);
        }

        // The thumbnail fills the tile up to its rounded corners and no further: at the
        // corner of the tile's square only what lies behind the strip shows.
        function test_thumbnailStaysInsideTheRoundedCorners() {
            const strip = makeStrip(entries);
            strip.y = 50; // the whole tile inside the window
            const frame = findChild(tile(strip, 0), "background");
            compare(frame.width, 80);
            // grabImage() crops by an item's own x and y: the window's picture is read at the
            // frame's place in it.
            const picture = grabImage(window);
            const origin = frame.mapToItem(window, 0, 0);
            const at = (x, y) => picture.pixel(Math.round(origin.x) + x, Math.round(origin.y) + y);
            for (const corner of [[1, 1], [78, 1], [1, 78], [78, 78]])
                compare(at(corner[0], corner[1]), backdrop.color, "corner " + corner);
            // Inside the rounding the thumbnail is drawn.
            verify(!Qt.colorEqual(at(40, 40), backdrop.color));
            verify(!Qt.colorEqual(at(12, 3), backdrop.color));
            verify(!Qt.colorEqual(at(3, 12), backdrop.color));
        }

        function test_longCaptionWrapsWithinTheTile() {
            const strip = makeStrip(entries);
            const t = tile(strip, 3);
            compare(t.width, 90);
            verify(t.caption.lineCount > 1);
            compare(t.caption.width, 90);
            compare(t.caption.textFormat, Text.PlainText);
        }
    }
}
