pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic as Controls
import Qt.labs.folderlistmodel
import Lumivex.Platform
import Lumivex.Components

// The desktop's photo picker: a file dialog in a card over the dimmed window, laid out for
// a phone's window as much as a tablet's. It lists folders and pictures only (the picker's
// name filters, in any case of letters), opens in the picker's folder, and takes a typed
// path as well: a folder to go to or a picture to pick. It is open while `picker` is set
// and reports the outcome to it. Put it over the whole window.
Item {
    id: root

    // The PhotoPicker being presented, or null.
    property PhotoPicker picker: null
    property string title
    // The folder listed.
    property url folder
    // The picture chosen in the list; empty while none is.
    property url selectedFile
    // Why the typed path was not taken; empty when it was.
    property string pathError
    // What the list shows: made for each presentation, with the picker's filters from the
    // start, so nothing but pictures is ever listed; null while the picker is closed.
    property FolderListModel folderModel: null

    // Lists the folder at `url`, with nothing chosen in it.
    function goTo(url: url) {
        root.selectedFile = "";
        root.pathError = "";
        list.currentIndex = -1;
        root.folder = url;
        pathField.text = root.picker ? root.picker.pathOf(url) : "";
    }

    // A typed path: its folder is listed, its picture picked.
    function take(typed: string) {
        if (!root.picker)
            return;
        const found = root.picker.locate(typed, root.folder);
        if (String(found) === "")
            root.pathError = qsTrId("photo_picker_not_found");
        else if (root.picker.isFolder(found))
            root.goTo(found);
        else if (!root.picker.isPickable(found))
            root.pathError = qsTrId("photo_picker_not_a_file");
        else
            root.picker.finishPicking(found);
    }

    function accept() {
        if (!root.picker || String(root.selectedFile) === "")
            return;
        if (root.picker.isPickable(root.selectedFile))
            root.picker.finishPicking(root.selectedFile);
        else
            root.pathError = qsTrId("photo_picker_not_a_file");
    }

    function reject() {
        if (root.picker)
            root.picker.cancel();
    }

    visible: false
    onPickerChanged: {
        const shown = root.folderModel;
        root.folderModel = null;
        shown?.destroy();
        if (!root.picker) {
            root.visible = false;
            return;
        }
        root.goTo(root.picker.folder);
        root.folderModel = folderModelComponent.createObject(root, {
            nameFilters: root.picker.nameFilters
        }) as FolderListModel;
        root.visible = true;
        list.forceActiveFocus();
    }
    Component.onCompleted: {
        if (root.picker && !root.folderModel)
            root.pickerChanged();
    }

    Component {
        id: folderModelComponent

        FolderListModel {
            folder: root.folder
            caseSensitive: false
            showDirsFirst: true
            showDotAndDotDot: false
            showHidden: false
            sortCaseSensitive: false
        }
    }

    Shortcut {
        enabled: root.visible
        sequence: "Ctrl+L"
        onActivated: {
            pathField.forceActiveFocus();
            pathField.selectAll();
        }
    }

    EscapeAction {
        onTriggered: root.reject()
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.2)

        // Nothing below can be tapped while the picker is open.
        MouseArea {
            anchors.fill: parent
        }
    }

    Rectangle {
        id: card

        objectName: "photoPickerCard"
        anchors.centerIn: parent
        width: Math.min(560, root.width - 2 * Theme.padding)
        height: Math.min(680, root.height - 4 * Theme.padding)
        radius: 14
        color: "#F2F2F7"

        CardShadow {
            blurRadius: 8
            cornerRadius: card.radius
        }

        Column {
            id: header

            x: Theme.padding
            y: Theme.padding
            width: card.width - 2 * Theme.padding
            spacing: 8

            Text {
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                color: Theme.primary
                font: Theme.headlineFont
            }

            Row {
                width: parent.width
                spacing: 8

                Rectangle {
                    objectName: "upButton"
                    width: 36
                    height: 36
                    radius: 8
                    color: upArea.pressed ? "#E5E5EA" : Theme.white
                    opacity: upArea.enabled ? 1 : 0.4

                    SystemSymbol {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        name: "arrow.up"
                        color: Theme.blue
                    }

                    MouseArea {
                        id: upArea

                        anchors.fill: parent
                        enabled: root.picker !== null && String(root.picker.parentOf(root.folder)) !== ""
                        onClicked: root.goTo(root.picker.parentOf(root.folder))
                    }
                }

                Controls.TextField {
                    id: pathField

                    objectName: "pathField"
                    width: parent.width - 36 - parent.spacing
                    height: 36
                    placeholderText: qsTrId("photo_picker_path_placeholder")
                    selectByMouse: true
                    color: Theme.primary
                    font: Theme.subheadlineFont
                    background: Rectangle {
                        radius: 8
                        color: Theme.white
                        border.width: pathField.activeFocus ? 1.5 : 0
                        border.color: Theme.blue
                    }
                    onAccepted: root.take(pathField.text)
                    onTextEdited: root.pathError = ""
                }
            }

            // How to reach a folder without clicking through: said where the path is.
            Text {
                objectName: "pathHint"
                width: parent.width
                text: root.pathError.length > 0 ? root.pathError : qsTrId("photo_picker_path_hint")
                wrapMode: Text.Wrap
                color: root.pathError.length > 0 ? "#FF3B30" : Theme.gray
                font: Theme.footnoteFont
            }
        }

        Rectangle {
            id: listBox

            x: Theme.padding
            y: header.y + header.height + 8
            width: card.width - 2 * Theme.padding
            height: footer.y - 8 - y
            radius: 10
            color: Theme.white
            clip: true

            ListView {
                id: list

                objectName: "fileList"
                anchors.fill: parent
                model: root.folderModel
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationEnabled: true
                Keys.onReturnPressed: root.accept()
                Keys.onEnterPressed: root.accept()

                Controls.ScrollBar.vertical: Controls.ScrollBar {}

                delegate: Rectangle {
                    id: entry

                    required property int index
                    required property string fileName
                    required property url fileUrl
                    required property bool fileIsDir
                    required property double fileSize
                    required property date fileModified

                    objectName: "file_" + fileName
                    width: ListView.view.width
                    height: 52
                    color: ListView.isCurrentItem ? "#D6E6FF" : entryArea.pressed ? "#E5E5EA" : Theme.white

                    SystemSymbol {
                        id: kind

                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 22
                        height: 22
                        name: entry.fileIsDir ? "folder.fill" : "photo"
                        color: entry.fileIsDir ? Theme.blue : Theme.gray
                    }

                    // The name on its own line and size and time below it, so neither
                    // runs into the other however narrow the window.
                    Column {
                        anchors.left: kind.right
                        anchors.leftMargin: 12
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Text {
                            objectName: "name"
                            width: parent.width
                            text: entry.fileName
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            color: Theme.primary
                            font: Theme.subheadlineFont
                        }

                        Text {
                            objectName: "details"
                            visible: !entry.fileIsDir
                            width: parent.width
                            text: Qt.locale().formattedDataSize(entry.fileSize) + "  ·  "
                                  + entry.fileModified.toLocaleString(Qt.locale(), Locale.ShortFormat)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.gray
                            font: Theme.captionFont
                        }
                    }

                    Rectangle {
                        anchors.bottom: parent.bottom
                        x: 46
                        width: parent.width - x
                        height: 0.5
                        color: Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.29)
                    }

                    MouseArea {
                        id: entryArea

                        anchors.fill: parent
                        onClicked: {
                            if (entry.fileIsDir) {
                                root.goTo(entry.fileUrl);
                            } else {
                                list.currentIndex = entry.index;
                                root.selectedFile = entry.fileUrl;
                                list.forceActiveFocus();
                            }
                        }
                        onDoubleClicked: {
                            if (!entry.fileIsDir)
                                root.picker?.finishPicking(entry.fileUrl);
                        }
                    }
                }
            }

            Text {
                objectName: "emptyFolder"
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.padding
                visible: root.folderModel !== null && root.folderModel.status === FolderListModel.Ready
                         && root.folderModel.count === 0
                text: qsTrId("photo_picker_empty")
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: Theme.gray
                font: Theme.subheadlineFont
            }
        }

        Column {
            id: footer

            x: Theme.padding
            y: card.height - Theme.padding - height
            width: card.width - 2 * Theme.padding
            spacing: 8

            Text {
                objectName: "filterTitle"
                width: parent.width
                text: root.picker ? root.picker.filterTitle : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.gray
                font: Theme.captionFont
            }

            Row {
                width: parent.width
                spacing: Theme.spacing

                SheetButton {
                    objectName: "cancelPickButton"
                    width: (parent.width - parent.spacing) / 2
                    text: qsTrId("cancel")
                    onClicked: root.reject()
                }

                SheetButton {
                    objectName: "openPickButton"
                    width: (parent.width - parent.spacing) / 2
                    enabled: String(root.selectedFile) !== ""
                    text: qsTrId("photo_picker_open")
                    emphasized: true
                    onClicked: root.accept()
                }
            }
        }
    }
}
