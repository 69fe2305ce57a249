import QtQuick
import Tavlo

// The phase switch: the boot, sign-in, issue or home page for the session's phase, cross-faded over
// 220 ms when the key changes; the same key updates the page in place.
FocusScope {
    id: root
    objectName: "tavRoot"

    readonly property string key: sw.key
    // The page on show and the one fading out (null when none).
    property Item current: null
    property Item leaving: null
    property bool _ready: false

    RootSwitch {
        id: sw
        phase: Session.phase
        onSwitched: (key, fade) => { if (root._ready) root._show(key, fade) }
    }

    Rectangle {
        anchors.fill: parent
        color: C.bg
    }

    FocusScope {
        id: stage
        anchors.fill: parent
        focus: true
    }

    // A published update offer comes up over whichever page is open.
    UpdateHost {}

    Component { id: bootPage; BootScreen {} }
    Component { id: entryPage; EntryScreen {} }
    Component { id: issuePage; IssueScreen {} }
    Component { id: homePage; HomeScreen {} }

    function _component(key) {
        if (key === "boot") return bootPage
        if (key === "entry") return entryPage
        if (key.startsWith("issue-")) return issuePage
        return homePage
    }

    function _show(key, fade) {
        const props = { focus: true, opacity: fade && sw.fadeMs > 0 ? 0 : 1 }
        if (key.startsWith("issue-"))
            props.switchKey = key
        const page = _component(key).createObject(stage, props)
        page.objectName = "page-" + key
        page.anchors.centerIn = stage
        page.width = Qt.binding(() => stage.width)
        page.height = Qt.binding(() => stage.height)
        fadeIn.stop()
        if (leaving)
            leaving.destroy()
        leaving = current
        current = page
        if (leaving) {
            leaving.enabled = false
            leaving.focus = false
        }
        page.forceActiveFocus()
        fadeIn.stop()
        if (fade && sw.fadeMs > 0) {
            fadeIn.start()
        } else {
            _dropLeaving()
        }
    }
    function _dropLeaving() {
        if (leaving) {
            leaving.destroy()
            leaving = null
        }
    }

    ParallelAnimation {
        id: fadeIn
        NumberAnimation { target: root.current; property: "opacity"; from: 0; to: 1; duration: sw.fadeMs }
        NumberAnimation { target: root.leaving; property: "opacity"; from: 1; to: 0; duration: sw.fadeMs }
        onFinished: root._dropLeaving()
    }

    Component.onCompleted: {
        sw.navigator = Nav.navigatorFor(root)
        _ready = true
        _show(sw.key, false)
    }
}
