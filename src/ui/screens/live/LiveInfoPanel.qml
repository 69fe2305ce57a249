import QtQuick
import Tavlo

// Under the video box: the described channel, its running and coming programmes, and the two pills.
Flickable {
    id: panel

    property LiveController controller
    property bool upNext: false
    readonly property var d: controller ? controller.described : ({})
    signal guideRequested()

    clip: true
    contentHeight: body.implicitHeight
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: body
        width: panel.width
        spacing: 14
        visible: panel.d.key !== undefined

        Row {
            spacing: 14
            width: parent.width
            TavText {
                visible: (panel.d.number || "").length > 0
                style: C.t(28, { color: C.muted, tabular: true, w: 700 })
                text: panel.d.number || ""
            }
            TavText {
                width: parent.width - x
                style: C.t(30, { w: 800 })
                elide: Text.ElideRight
                maximumLineCount: 1
                text: panel.d.title || ""
            }
        }

        // The now box.
        Column {
            width: parent.width
            spacing: 8
            visible: panel.d.epg === "now"
            TavText {
                style: C.t(18, { color: C.accent, w: 700 })
                text: panel.d.epg === "now"
                      ? Strings.tr("now") + " · " + DateText.time(panel.d.nowStart) + " – " + DateText.time(panel.d.nowEnd) : ""
            }
            TavText {
                width: parent.width
                style: C.t(24, { w: 700 })
                elide: Text.ElideRight
                maximumLineCount: 1
                text: panel.d.nowTitle || ""
            }
            Row {
                width: parent.width
                spacing: 12
                V2Bar {
                    width: parent.width - leftText.width - 12
                    height: 6
                    anchors.verticalCenter: parent.verticalCenter
                    value: panel.d.progress || 0
                }
                TavText {
                    id: leftText
                    style: C.t(18, { color: C.secondary, tabular: true })
                    text: Strings.tr("left_short", { t: panel.d.leftText || "" })
                }
            }
        }
        LiveLoadingLine { visible: panel.d.epg === "busy"; width: parent.width }
        TavText {
            visible: panel.d.epg === "failed" || panel.d.epg === "none"
            style: C.t(20, { color: C.muted })
            text: panel.d.epg === "failed" ? Strings.tr("fl_epg_failed") : Strings.tr("no_programme_info")
        }

        Column {
            width: parent.width
            spacing: 6
            visible: panel.upNext && (panel.d.next || []).length > 0
            TavText { style: C.t(18, { color: C.muted, w: 700 }); text: Strings.tr("up_next") }
            Repeater {
                model: panel.upNext ? (panel.d.next || []) : []
                delegate: Row {
                    required property var modelData
                    spacing: 12
                    width: body.width
                    TavText { style: C.t(20, { color: C.secondary, tabular: true }); text: DateText.time(modelData.start) }
                    TavText {
                        width: parent.width - x
                        style: C.t(20)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: modelData.title
                    }
                }
            }
        }

        Flow {
            width: parent.width
            spacing: 16
            LiveActionPill {
                objectName: "pill-fav"
                label: panel.d.favorite ? Strings.tr("in_favourites") : Strings.tr("add_favourite")
                iconName: panel.d.favorite ? "heart-fill" : "heart"
                iconColor: C.heart
                onTapped: panel.controller.toggleFavorite()
            }
            LiveActionPill {
                objectName: "pill-guide"
                label: Strings.tr("programme")
                iconName: "calendar"
                onTapped: panel.guideRequested()
            }
        }
    }
}
