pragma Singleton

import QtQuick

// Where the app's own pictures are: `ImageNames.url("home_icon")`.
QtObject {
    function url(name) {
        return name ? "qrc:/images/" + name + ".svg" : "";
    }
}
