import QtQuick
import Tavlo

// The user's lists: choosing another one closes the pages and opens it.
Item {
    id: panel
    objectName: "listsPanel"
    property SettingsController ctl
    property Item firstControl: null

    Column {
        id: head
        width: parent.width
        SettingsTitle { text: Strings.tr("fl_lists") }
        SettingsGap { size: 40 }
    }
    ListView {
        id: list
        objectName: "listList"
        y: head.height
        width: parent.width
        height: parent.height - head.height
        clip: true
        spacing: 12
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        model: panel.ctl.lists
        delegate: SettingsOption {
            id: row
            required property int index
            required property string key
            required label
            required checked
            objectName: "list-" + index
            width: ListView.view.width
            rowHeight: 88
            onTapped: panel.ctl.chooseList(index)
            Component.onCompleted: if (index === 0) panel.firstControl = row
            Component.onDestruction: if (panel.firstControl === row) panel.firstControl = null
        }
    }
}
