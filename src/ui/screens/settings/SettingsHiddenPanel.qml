import QtQuick
import Tavlo

// The categories of one kind with a check each: checked ones are hidden from the lists. Rows are made as
// they come into view.
Item {
    id: panel
    objectName: "hiddenPanel"
    property SettingsController ctl
    property string titleKey
    property Item firstControl: null

    Column {
        id: head
        width: parent.width
        SettingsTitle { text: Strings.tr(panel.titleKey) }
        SettingsText { text: Strings.tr("hide_panel") }
        SettingsGap { size: 32 }
    }
    TavText {
        objectName: "emptyCategory"
        visible: list.count === 0
        y: head.height
        width: parent.width
        wrapMode: Text.Wrap
        text: Strings.tr("empty_category")
        style: C.t(24, { color: C.muted })
    }
    ListView {
        id: list
        objectName: "categoryList"
        y: head.height
        width: parent.width
        height: parent.height - head.height
        clip: true
        visible: count > 0
        model: panel.ctl.categories
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        delegate: SettingsCheckRow {
            id: row
            required property int index
            required property string categoryId
            required property string name
            required checked
            objectName: "cat-" + categoryId
            width: ListView.view.width
            label: name
            onTapped: panel.ctl.toggleCategory(categoryId)
            Component.onCompleted: if (index === 0) panel.firstControl = row
            Component.onDestruction: if (panel.firstControl === row) panel.firstControl = null
        }
    }
}
