import QtQuick
import Tavlo

// Cross-fades between pictures: when `key` changes, a new child made from `delegate` (given the key as its
// required property `key`) fades in over the old one, which fades out and is dropped. Without a delegate
// the child is a NetImage of the address `key`.
Item {
    id: root
    property string key
    property int duration: 260
    property Component delegate: defaultDelegate
    property string fit: "cover"
    property int decodeWidth: 0

    property Item _current: null

    Component {
        id: defaultDelegate
        NetImage {
            required property string key
            address: key
            fit: root.fit
            decodeWidth: root.decodeWidth
        }
    }

    Component {
        id: fadeIn
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: root.duration }
    }

    function _switch() {
        const old = _current
        if (old && old.key === key)
            return
        const next = delegate.createObject(root, { key: root.key, opacity: old ? 0 : 1 })
        if (!next)
            return
        next.anchors.fill = root
        _current = next
        if (old) {
            fadeIn.createObject(next, { target: next, running: true })
            const out = fadeIn.createObject(old, { target: old, from: old.opacity, to: 0, running: true })
            out.finished.connect(() => old.destroy())
        }
    }

    onKeyChanged: _switch()
    Component.onCompleted: _switch()
}
