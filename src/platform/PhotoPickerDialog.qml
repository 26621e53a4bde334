import QtQuick
import QtQuick.Dialogs
import Lumivex.Platform

// The file dialog that shows a presented photo picker: images only, opening in the
// user's Pictures folder. It opens while `picker` is set and reports the outcome to it.
FileDialog {
    id: root

    // The PhotoPicker being presented, or null.
    property PhotoPicker picker: null

    fileMode: FileDialog.OpenFile
    currentFolder: picker ? picker.folder : ""
    nameFilters: picker ? picker.nameFilters : []

    Component.onCompleted: {
        if (picker)
            open();
    }
    onPickerChanged: {
        if (picker)
            open();
        else
            close();
    }
    onAccepted: {
        if (picker)
            picker.finishPicking(selectedFile);
    }
    onRejected: {
        if (picker)
            picker.cancel();
    }
}
