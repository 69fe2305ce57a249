import QtQuick
import Tavlo

// The update prompt's body: the version, the required note, the notes, the progress, the state's message
// and buttons. It refuses Back (an optional offer is put off, a required one asks whether to leave) and
// keeps the focus inside itself while it is the top route.
FocusScope {
    id: body

    property UpdatePromptController controller: null
    // The state's buttons, replaced only when the state's list changes (not on each progress step), so
    // the focus stays on its button while a download runs; a new list builds new buttons.
    property var shownButtons: []
    property bool _returnPending: false

    implicitHeight: column.implicitHeight
    height: implicitHeight

    NavPage.canPop: false
    NavPage.onPopRefused: if (body.controller) body.controller.back()

    onControllerChanged: _syncButtons()
    Connections {
        target: body.controller
        function onChanged() { body._syncButtons() }
    }

    function _syncButtons() {
        // A copy: the controller's list read from QML is a live view of its property, so holding it
        // would compare the new list with itself.
        const next = []
        const now = controller ? controller.buttons : []
        for (let i = 0; i < now.length; ++i)
            next.push({ uid: now[i].uid, id: now[i].id, label: now[i].label, primary: now[i].primary })
        const key = list => list.map(b => b.uid + "|" + b.label + "|" + b.primary).join(",")
        if (key(next) === key(shownButtons))
            return
        shownButtons = next
    }

    function _press(id) {
        if (controller)
            controller.press(id)
    }
    function _open() {
        const route = NavPage.route
        return controller && !controller.closed && route && route.current && !route.leaving
    }
    function _inside(item) {
        for (let p = item; p; p = p.parent) {
            if (p === body)
                return true
        }
        return false
    }
    function _guard() {
        if (_returnPending || !_open())
            return
        const w = body.Window.window
        const f = w ? w.activeFocusItem : null
        if (f && _inside(f))
            return
        _returnPending = true
        TavEnv.afterFrame(function() {
            body._returnPending = false
            if (!body._open())
                return
            const now = body.Window.window ? body.Window.window.activeFocusItem : null
            if (now && body._inside(now))
                return
            const first = buttons.itemAt(0)
            if (first)
                first.forceActiveFocus()
            else
                body.forceActiveFocus()
        }, body)
    }
    Connections {
        target: body.Window.window
        function onActiveFocusItemChanged() { body._guard() }
    }

    Column {
        id: column
        width: body.width
        spacing: 0

        Row {
            spacing: 18
            TavIcon {
                name: "refresh"
                size: 40
                color: C.info
                anchors.verticalCenter: parent.verticalCenter
            }
            TavText {
                objectName: "updateTitle"
                width: column.width - 58
                text: body.controller ? body.controller.title : ""
                wrapMode: Text.Wrap
                style: C.t(40, { w: 800, height: 1.15 })
            }
        }
        Item { width: 1; height: 16; visible: requiredNote.visible }
        TavText {
            id: requiredNote
            objectName: "updateRequired"
            visible: !!body.controller && body.controller.required
            width: column.width
            text: body.controller ? body.controller.requiredText : ""
            wrapMode: Text.Wrap
            style: C.t(24, { w: 700, color: C.star, height: 1.35 })
        }
        Item { width: 1; height: 20; visible: notesBox.visible }
        Rectangle {
            id: notesBox
            objectName: "updateNotes"
            visible: !!body.controller && body.controller.notes.length > 0
            width: column.width
            height: Math.min(320, notesText.implicitHeight + 40)
            radius: 16
            color: C.w(0.05)
            Flickable {
                anchors.fill: parent
                anchors.margins: 20
                clip: true
                contentWidth: width
                contentHeight: notesText.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                TavText {
                    id: notesText
                    width: parent.width
                    text: body.controller ? body.controller.notes : ""
                    wrapMode: Text.Wrap
                    style: C.t(23, { color: C.secondary, height: 1.4 })
                }
            }
        }
        Item { width: 1; height: 24; visible: bar.visible }
        V2Bar {
            id: bar
            objectName: "updateProgress"
            visible: !!body.controller && body.controller.stateName === "downloading"
            width: column.width
            height: 8
            value: body.controller ? body.controller.progress : 0
        }
        Item { width: 1; height: 20; visible: message.visible }
        TavText {
            id: message
            objectName: "updateMessage"
            visible: text.length > 0
            width: column.width
            text: body.controller ? body.controller.message : ""
            wrapMode: Text.Wrap
            style: C.t(24, { height: 1.4, color: body.controller && body.controller.messageIsError ? C.error : C.secondary })
        }
        Item { width: 1; height: 36; visible: body.shownButtons.length > 0 }
        Flow {
            width: column.width
            spacing: 18
            Repeater {
                id: buttons
                model: body.shownButtons
                V2Button {
                    required property int index
                    required property var modelData
                    objectName: modelData.uid
                    label: modelData.label
                    primary: modelData.primary
                    autofocus: index === 0
                    buttonHeight: 76
                    padding: 34
                    fontSize: 25
                    minimumWidth: 220
                    // Pressed on the next turn: the press may replace this very button.
                    action: () => Qt.callLater(body._press, modelData.id)
                }
            }
        }
    }
}
