.pragma library

// Checks of what an item draws, for the look tables of the Qt Quick tests.

// The value at a dotted path of an item: "font.pixelSize", "border.color".
function valueAt(item, path) {
    return path.split(".").reduce((value, key) => value === undefined || value === null ? value : value[key], item);
}

// The properties of `item` that differ from `expected` ({ color: "#000000", "font.pixelSize": 22 }),
// colours compared by their components, as readable lines; empty when all match.
function mismatches(item, expected) {
    const wrong = [];
    for (const path in expected) {
        const actual = valueAt(item, path);
        const want = expected[path];
        const isColour = /colou?r$/i.test(path);
        const same = isColour ? Qt.colorEqual(actual, want) : actual === want;
        if (!same)
            wrong.push(path + " is " + actual + ", not " + want);
    }
    return wrong;
}

// The painted shadow inside `card` (CardShadow), or null.
function shadowOf(card) {
    for (let i = 0; i < card.children.length; ++i) {
        const child = card.children[i];
        if (child.blurRadius !== undefined && child.ringOpacity !== undefined)
            return child;
    }
    return null;
}
