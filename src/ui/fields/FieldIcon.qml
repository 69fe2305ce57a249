import QtQuick
import Tavlo

// A field's icon: the kit's named icon once the kit has it; until then the place stays free.
Loader {
    id: icon

    property string name
    property real size: 26
    property color color: C.muted

    width: size
    height: size
    sourceComponent: name.length > 0 ? Nav.typeComponent(icon, "TavIcon") : null
    onLoaded: {
        item.name = Qt.binding(() => icon.name)
        item.size = Qt.binding(() => icon.size)
        item.color = Qt.binding(() => icon.color)
    }
}
