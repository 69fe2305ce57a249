/*
 * Builds one QML page inside a given window, with an engine of its own. show() registers the
 * fonts, creates the page with the session and this view as initial properties, and attaches it to
 * the window's content item. The window and session are held weakly, while the page and engine are
 * destroyed here, in that order.
 */
#include "ui/placeholder/placeholder_view.h"

#include "app/session/app_session.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

namespace {

const QStringList &faceFiles()
{
    static const QStringList files{QStringLiteral("Manrope-Regular.ttf"), QStringLiteral("Manrope-SemiBold.ttf"),
                                   QStringLiteral("Manrope-Bold.ttf")};
    return files;
}

} // namespace

PlaceholderView::PlaceholderView(QQuickWindow *window, QObject *parent)
    : QObject(parent), _window(window)
{
}

PlaceholderView::~PlaceholderView()
{
    // The page goes before the engine that made it.
    delete _root.data();
    _engine.reset();
}

QString PlaceholderView::loadFonts()
{
    static const QString family = [] {
        QString name;
        for (const QString &file : faceFiles()) {
            QString path = QStringLiteral(":/tavlo/placeholder/fonts/") + file;
            if (!QFile::exists(path))
                path = QStringLiteral("/usr/share/fonts/truetype/manrope/") + file;
            // A failed registration gives -1 and the loop moves on. The remaining faces are still
            // registered after a name is found, so the other weights are available too.
            const int id = QFontDatabase::addApplicationFont(path);
            if (id >= 0 && name.isEmpty()) {
                const QStringList families = QFontDatabase::applicationFontFamilies(id);
                if (!families.isEmpty())
                    name = families.first();
            }
        }
        return name;
    }();
    return family;
}

void PlaceholderView::setLang(const QString &lang)
{
    // The match is exact: "en-US" gives "pt". Comparing the reduced value means that going from
    // "pt" to "fr" emits nothing.
    const QString value = lang == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("pt");
    if (value == _lang)
        return;
    _lang = value;
    emit langChanged();
}

bool PlaceholderView::show(AppSession *session)
{
    // Without a window this gives false. With a page already built it gives true and leaves the
    // earlier session in place.
    if (!_window || _root)
        return _root != nullptr;
    _session = session;
    loadFonts();
    _engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(_engine.get(), QUrl(QStringLiteral("qrc:/tavlo/placeholder/PlaceholderRoot.qml")));
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("session"), QVariant::fromValue<QObject *>(_session.data())},
         {QStringLiteral("view"), QVariant::fromValue<QObject *>(this)}});
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        // The root object can exist without being a QQuickItem, so it is deleted here; when
        // creation failed the pointer is null and this does nothing. _root stays null, so show()
        // can be tried again.
        delete made;
        for (const QQmlError &e : component.errors())
            qCritical("root view: %s", qPrintable(e.toString()));
        return false;
    }
    item->setParentItem(_window->contentItem());
    item->setSize(_window->contentItem()->size());
    _root = item;
    return true;
}
