#include "ui/root/root_view.h"

#include "ui/ui_module.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>

namespace {
Q_LOGGING_CATEGORY(lcRoot, "tavlo.root")
}  // namespace

RootView::RootView(QQuickWindow *window, QObject *parent) : QObject(parent), _window(window) {}

RootView::~RootView()
{
    // The page goes before the engine that made it.
    delete _root.data();
    _engine.reset();
    // The page's images and their textures are freed only by a purge and the next frame, and no frame
    // follows the last page: purge, and render that frame now.
    if (_window) {
        _window->releaseResources();
        if (_window->isExposed()) {
            _window->update();
            QEvent frame(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(_window, &frame);
        }
    }
}

bool RootView::show(bool tvDevice)
{
    if (!_window || _root)
        return _root != nullptr;
    _engine = std::make_unique<QQmlEngine>();
    tavlo::ui::prepareEngine(_engine.get());
    _window->setTitle(QStringLiteral("Tavlo"));
    _window->setColor(QColor(0x0a, 0x0c, 0x10));
    QQmlComponent component(_engine.get());
    component.setData("import Tavlo\nTavApp {}\n", QUrl(QStringLiteral("qrc:/tavlo-root/main.qml")));
    QObject *made = component.beginCreate(_engine->rootContext());
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        delete made;
        for (const QQmlError &e : component.errors())
            qCCritical(lcRoot, "%s", qPrintable(e.toString()));
        return false;
    }
    QQuickItem *content = _window->contentItem();
    item->setProperty("tv", tvDevice);
    item->setParentItem(content);
    item->setSize(content->size());
    connect(content, &QQuickItem::widthChanged, item, [item, content] { item->setWidth(content->width()); });
    connect(content, &QQuickItem::heightChanged, item, [item, content] { item->setHeight(content->height()); });
    component.completeCreate();
    _root = item;
    return true;
}
