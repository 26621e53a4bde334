// Renders every scene of scenes/ (one shared component each) in a phone window
// (390 × 844) and a tablet window (820 × 1180) and saves what the window shows as PNG.
//   lumivex_screenshots [--out DIR] [scene ...]
// Works offscreen (QT_QPA_PLATFORM=offscreen) and under Xvfb.
#include "screenshotsupport.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>

namespace {

bool render(const QFileInfo& scene, const Screenshots::WindowKind& kind, const QDir& out)
{
    Screenshots::applyWindowKind(kind);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(kind.size);
    view.setSource(QUrl::fromLocalFile(scene.absoluteFilePath()));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return false;
    }
    view.show();
    Screenshots::settle(600);
    return Screenshots::saveWindow(
        view, out.filePath(QStringLiteral("%1_%2.png").arg(scene.baseName(), QLatin1String(kind.name))));
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const std::optional<QDir> out =
        Screenshots::start(parser, QStringLiteral(LUMIVEX_SCREENSHOTS_DIR), QStringLiteral("scene"));
    if (!out)
        return 1;
    QDir scenes(QStringLiteral(LUMIVEX_SCENES_DIR));
    QFileInfoList files = scenes.entryInfoList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name);
    const QStringList wanted = parser.positionalArguments();
    int failures = 0;
    for (const QFileInfo& file : files) {
        // Capitalised files are parts the scenes share, not scenes.
        if (file.baseName().at(0).isUpper() || (!wanted.isEmpty() && !wanted.contains(file.baseName())))
            continue;
        for (const Screenshots::WindowKind& kind : Screenshots::windowKinds)
            failures += render(file, kind, *out) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
