import QtQuick
import QtQuick.VirtualKeyboard
import QtQuick.VirtualKeyboard.Settings
import Tavlo

// The on-screen keyboard at the bottom of the canvas, above pages and dialogs: shown by OK in a text
// field, put away by Back, walked with the arrows and pressed with OK. Its height is the canvas's
// keyboard inset while it is shown.
Item {
    id: host

    anchors.fill: parent

    InputPanel {
        id: panel
        objectName: "inputPanel"
        // Its height follows its width: across a wide window it would cover more than half of a 16:9
        // page, so it keeps to a width that leaves the page's results readable above it.
        width: Math.min(parent.width, parent.height * 1.25)
        x: (parent.width - width) / 2
        y: Qt.inputMethod.visible ? parent.height - height : parent.height  // qmllint disable type
        visible: Qt.inputMethod.visible  // qmllint disable type

        Rectangle {
            objectName: "keyHighlight"
            visible: keys.active && keys.current !== null && (TvKeys.modoControle || TavEnv.tvDevice)
            x: keys.currentRect.x
            y: keys.currentRect.y
            width: keys.currentRect.width
            height: keys.currentRect.height
            z: 10
            color: "transparent"
            radius: 14
            border.color: C.white
            border.width: 4
        }
    }

    InputPanelKeys {
        id: keys
        objectName: "inputPanelKeys"
        panel: panel
        active: Qt.inputMethod.visible  // qmllint disable type
    }

    // The keyboard speaks the interface's language.
    Binding {
        target: VirtualKeyboardSettings
        property: "locale"
        value: Strings.lang === "en" ? "en_US" : "pt_BR"
    }
}
