import QtQuick
import Tavlo

// Shows a published update offer over whatever page is open, once no video screen is open. It needs no
// settings (the session's offer, TavEnv.videoScreens and the root navigator are found by itself) and
// works alone or around the root view's content:
//   UpdateHost {}
//   UpdateHost { anchors.fill: parent; FillSwitcher { ... } }
Item {
    id: root

    default property alias content: holder.data
    readonly property bool promptScheduled: source.scheduled

    UpdateHostSource {
        id: source
        view: root
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
