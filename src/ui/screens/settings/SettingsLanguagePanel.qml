import QtQuick
import Tavlo

// The interface language: Portuguese or English; the texts change in place.
SettingsScrollColumn {
    id: panel
    objectName: "languagePanel"
    property SettingsController ctl
    property Item firstControl: null

    SettingsTitle { text: Strings.tr("language") }
    SettingsText { text: Strings.tr("language_panel") }
    SettingsGap { size: 44 }
    Column {
        width: parent.width
        spacing: 12
        Repeater {
            model: panel.ctl.languages
            onItemAdded: (index, item) => { if (index === 0) panel.firstControl = item }
            SettingsOption {
                required property string key
                required label
                required checked
                objectName: "lang-" + key
                width: parent.width
                rowHeight: 88
                onTapped: panel.ctl.chooseLanguage(key)
            }
        }
    }
}
