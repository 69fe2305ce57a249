import QtQuick
import Tavlo

// The page's own buttons (watch or continue, from the start, my list), wrapping onto a further row when
// the width is short, the watch button's progress under it, and a spinner after them while loading.
Flow {
    id: root
    property var model
    property bool loading: false
    property real buttonHeight: 76
    property real padding: 34
    property real fontSize: 25
    // The first button takes the focus when the page opens.
    property bool autofocusFirst: true
    signal pressed(string key)

    spacing: 16

    function _focusUsable(from) {
        for (let i = 0; i < repeater.count; ++i) {
            const holder = repeater.itemAt((from + 1 + i) % repeater.count)
            if (holder && holder.usable) {
                holder.button.forceActiveFocus()
                return
            }
        }
    }

    function buttonAt(i) {
        const holder = repeater.itemAt(i)
        return holder ? holder.button : null  // qmllint disable type
    }

    Repeater {
        id: repeater
        model: root.model
        Item {
            id: holder
            required property int index
            required property string key
            required property string label
            required property string icon
            required property string value
            required property bool primary
            required property bool busy
            required property bool actionable
            required property bool hasProgress
            required property real progress
            readonly property alias button: button
            // A button that can do nothing (no episodes to watch, a failed fetch) is disabled: it looks it
            // and the keys pass it by; the focus it held goes on to the next button that can act.
            readonly property bool usable: actionable || busy
            // Decided once the row's roles have all changed: one role at a time can look unusable for a
            // moment (busy cleared before the action arrives).
            onUsableChanged: Qt.callLater(holder._applyUsable)  // qmllint disable type
            function _applyUsable() {
                if (button.enabled === usable)
                    return
                const had = button.activeFocus
                button.enabled = usable
                if (had && !usable)
                    root._focusUsable(index)
            }
            Component.onCompleted: button.enabled = usable
            width: button.width
            height: root.buttonHeight + (hasProgress ? 14 : 0)

            V2Button {
                id: button
                objectName: "button-" + holder.key
                label: holder.label
                icon: holder.icon
                value: holder.value
                primary: holder.primary
                busy: holder.busy
                buttonHeight: root.buttonHeight
                padding: root.padding
                fontSize: root.fontSize
                autofocus: root.autofocusFirst && holder.index === 0 && holder.usable
                action: holder.actionable ? (() => root.pressed(holder.key)) : null
            }
            V2Bar {
                objectName: "progress-" + holder.key
                visible: holder.hasProgress
                y: root.buttonHeight + 8
                width: button.width
                height: 6
                value: holder.progress
            }
        }
    }
    Item {
        visible: root.loading
        width: 36
        height: root.buttonHeight
        V2Spinner {
            objectName: "detailsSpinner"
            anchors.centerIn: parent
            size: 36
            strokeWidth: 4
            color: C.accent
        }
    }
}
