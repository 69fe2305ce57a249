/*
 * Turns a size and a few options into a style, and a style into a QFont, registering the bundled
 * faces on first use. Both t() and font() go through loadFonts(), so a style built by hand finds
 * its family too. The only shared state is a process-wide flag.
 */
#include "ui/kit/text_style.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace tavlo::ui {

namespace {
Q_LOGGING_CATEGORY(lcFonts, "tavlo.kit.fonts")
}

void loadFonts()
{
    static bool loaded = false;
    if (loaded || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Set only once a QGuiApplication exists: a call made too early does nothing and a later one
    // still loads. After that, failed faces are not retried.
    loaded = true;
    QDirIterator it(QStringLiteral(":/tavlo/fonts"), {QStringLiteral("*.ttf")});
    int faces = 0;
    while (it.hasNext()) {
        if (QFontDatabase::addApplicationFont(it.next()) >= 0)
            ++faces;
        else
            qCWarning(lcFonts) << "font face not loaded:" << it.fileName();
    }
    if (faces == 0)
        qCWarning(lcFonts) << "no bundled font faces";
}

QFont TextStyle::font() const
{
    loadFonts();
    QFont f(QString::fromUtf16(tabular ? TabularFamily : FontFamily));
    // QFont needs a pixel size above zero, so a size of 0.3 becomes 1, not 0.
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(QFont::Weight(qBound(100, weight, 900)));
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // A missing face must never be faked by emboldening another.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferQuality | QFont::PreferMatch));
    return f;
}

TextStyle t(qreal size, const TextStyleArgs &args)
{
    loadFonts();
    TextStyle s;
    s.size = size;
    s.color = args.color;
    s.weight = args.w;
    // Em to design units: 0.02 at size 20 gives 0.4.
    s.letterSpacing = args.spacing * size;
    s.height = args.height;
    s.tabular = args.tabular;
    return s;
}

}  // namespace tavlo::ui
