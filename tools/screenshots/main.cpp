// Renders every scene of scenes/ (one shared component each) in a phone window
// (390 × 844) and a tablet window (820 × 1180) and saves what the window shows as PNG.
//   lumivex_screenshots [--out DIR] [scene ...]
// Works offscreen (QT_QPA_PLATFORM=offscreen) and under Xvfb.
#include "app/qmlregistration.h"
#include "platform/device.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QTimer>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(LumivexPlugin)

namespace {

struct WindowKind {
    const char* name;
    Device::Idiom idiom;
    QSize size;
};

void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool render(const QFileInfo& scene, const WindowKind& kind, const QDir& out)
{
    Device::current().setIdiom(kind.idiom);
    Device::current().setScreenHeight(kind.size.height());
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
    settle(600);  // fonts, images and the first animation frames
    const QImage image = view.grabWindow();
    const QString path = out.filePath(QStringLiteral("%1_%2.png").arg(scene.baseName(), QLatin1String(kind.name)));
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNGs."), QStringLiteral("dir"),
                      QStringLiteral(LUMIVEX_SCREENSHOTS_DIR)});
    parser.addPositionalArgument(QStringLiteral("scene"), QStringLiteral("Scene names (default: all)."));
    parser.process(app);

    prepareLumivexLook();
    registerLumivexTypes();

    QDir out(parser.value(QStringLiteral("out")));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    QDir scenes(QStringLiteral(LUMIVEX_SCENES_DIR));
    QFileInfoList files = scenes.entryInfoList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name);
    const QStringList wanted = parser.positionalArguments();
    const WindowKind kinds[] = {{"phone", Device::Phone, Device::phoneWindowSize},
                                {"tablet", Device::Pad, Device::tabletWindowSize}};
    int failures = 0;
    for (const QFileInfo& file : files) {
        // Capitalised files are parts the scenes share, not scenes.
        if (file.baseName().at(0).isUpper() || (!wanted.isEmpty() && !wanted.contains(file.baseName())))
            continue;
        for (const WindowKind& kind : kinds)
            failures += render(file, kind, out) ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
