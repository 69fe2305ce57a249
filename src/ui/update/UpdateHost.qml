import QtQuick
import Tavlo

// Wraps the root view's content and shows a published update offer over whatever page is open, once no
// video screen is open. The content is declared inside it:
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
