// Renders every scene of scenes/ (one shared component each) in a phone window
// (390 × 844) and a tablet window (820 × 1180) and saves what the window shows as PNG.
//   lumivex_screenshots [--out DIR] [scene ...]
// Works offscreen (QT_QPA_PLATFORM=offscreen) and under Xvfb.
#include "scenesetup.h"
#include "screenshotsupport.h"

#include "core/appconfig.h"
#include "platform/platformservices.h"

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

// The scenes draw screens that never reach a service, but the screens' services are made
// from the configuration: placeholder values that point nowhere.
AppConfig placeholderConfiguration()
{
    const QByteArray text = "service_base_url = https://service.invalid/api/lumivex/v1\n"
                            "pinned_key_hash = AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n"
                            "signing_key = 0000000000000000000000000000000000000000000000000000000000000000\n"
                            "attribution_app_token = 000000000000\n"
                            "app_store_id = 1\n"
                            "rating_store_id = 1\n"
                            "store_web_host = store.invalid\n"
                            "store_app_host = store.invalid\n"
                            "documents_host = documents.invalid\n"
                            "support_email = support@documents.invalid\n"
                            "remote_config_url = https://service.invalid/remote-config\n"
                            "store_lookup_url = https://store.invalid/lookup\n";
    AppConfig::Error error;
    const std::optional<AppConfig> config = AppConfig::parse(text, QStringLiteral("placeholder"), &error);
    Q_ASSERT_X(config, "placeholderConfiguration", qPrintable(error.message));
    return config.value_or(AppConfig{});
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    AppConfig::setCurrent(placeholderConfiguration());
    // Scenes act as the app does (Rate us logs its event), so the platform's services are
    // set up as at a launch, in the data folder of this run's HOME (ctest gives it its own).
    PlatformServices::configure();
    QCommandLineParser parser;
    const std::optional<QDir> out =
        Screenshots::start(parser, QStringLiteral(LUMIVEX_SCREENSHOTS_DIR), QStringLiteral("scene"));
    if (!out)
        return 1;
    SceneSetup setup;
    SceneSetup::registerInstance(&setup);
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
