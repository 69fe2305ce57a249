import QtQuick
import Tavlo

// A player's picture with its subtitle line. The player's own subtitle drawing is off: the line
// (the stream's text) is drawn here as plain text, in the screen's presentation.
Item {
    id: view

    property VideoController controller: null
    property int fit: VideoSurface.Original
    property color fillColor: C.black
    property int alignment: Qt.AlignCenter
    property bool wakeLock: true

    property bool subtitlesVisible: true
    property font subtitleFont
    property color subtitleColor: C.white
    property color subtitleOutline: C.black
    property int subtitleAlignment: Qt.AlignBottom | Qt.AlignHCenter
    property real subtitlePadding: 48

    readonly property string subtitleText: controller && controller.player ? controller.player.subtitleText : ""

    VideoSurface {
        id: surface
        anchors.fill: parent
        controller: view.controller
        fit: view.fit
        fillColor: view.fillColor
        alignment: view.alignment
        wakeLock: view.wakeLock
    }

    Text {
        id: subtitle
        objectName: "subtitle"
        anchors.fill: parent
        anchors.margins: view.subtitlePadding
        visible: view.subtitlesVisible && text.length > 0
        text: view.subtitleText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: view.subtitleFont
        color: view.subtitleColor
        style: Text.Outline
        styleColor: view.subtitleOutline
        horizontalAlignment: (view.subtitleAlignment & Qt.AlignHorizontal_Mask) || Qt.AlignHCenter
        verticalAlignment: (view.subtitleAlignment & Qt.AlignVertical_Mask) || Qt.AlignBottom
    }
}
