import QtQuick
import Tavlo

// The live options: the stream format channels start with, and whether qualities of a channel share a row.
SettingsScrollColumn {
    id: panel
    objectName: "livePanel"
    property SettingsController ctl
    property Item firstControl: null

    SettingsTitle { text: Strings.tr("live_settings") }
    SettingsGap { size: 32 }
    TavText {
        text: Strings.tr("stream_format")
        style: C.t(22, { w: 700, color: C.muted })
    }
    SettingsGap { size: 16 }
    Column {
        width: parent.width
        spacing: 12
        Repeater {
            model: panel.ctl.formats
            onItemAdded: (index, item) => { if (index === 0) panel.firstControl = item }
            SettingsOption {
                required property string key
                required label
                required checked
                objectName: "fmt-" + key
                width: parent.width
                rowHeight: 72
                onTapped: panel.ctl.chooseFormat(key)
                onFocusGained: panel.ctl.focusFormat()
            }
        }
    }
    SettingsGap { size: 14 }
    SettingsToggle {
        objectName: "groupToggle"
        width: parent.width
        label: Strings.tr("group_qualities")
        on: panel.ctl.grouping
        onTapped: panel.ctl.toggleGrouping()
        onFocusGained: panel.ctl.focusGrouping()
    }
    SettingsText {
        objectName: "liveExplain"
        gap: 24
        text: panel.ctl.liveExplanation
    }
}
