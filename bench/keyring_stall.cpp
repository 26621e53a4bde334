// One whole generation run of the editing screen against the local stand-in service while
// the keyring daemon is stopped (SIGSTOP), with the real Secret Service as the keychain: the
// longest time the main loop was kept from its work, from the style's choice to the result.
// Run it inside a session bus and keyring of its own (bench/keyring_stall.sh does), as it
// stops that keyring:
//   dbus-run-session -- tools/with-keyring.sh build/bench/bench_keyringstall [polls] [width]
// Prints one line: longest_main_loop_gap_ms=… run_ms=… requests=… empty_device_ids=…
// (LUMIVEX_BENCH_GAPS=1: each gap of 20 ms or more on standard error, with when it began).
// The photo is `width` pixels wide (640 unless given), 4:3; its preparation for the upload
// is part of the run.

#include "creation/imageeditview.h"
#include "platform/keychainstore.h"
#include "platform/platformservices.h"
#include "services/networkmanager.h"
#include "support/devservice.h"
#include "support/keyringdaemon.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

QImage photo(int width)
{
    QImage image(width, width * 3 / 4, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromHsv((x + 2 * y) % 360, 150, 210));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int polls = argc > 1 ? QByteArray(argv[1]).toInt() : 3;
    const int width = argc > 2 ? QByteArray(argv[2]).toInt() : 640;
    PlatformServices::markConfiguredForTesting();
    const uint daemon = keyringProcess();
    if (daemon == 0) {
        std::fprintf(stderr,
                     "no keyring daemon on this session bus: run it through bench/keyring_stall.sh\n");
        return 2;
    }

    DevService service;
    DevService::Options options;
    options.pendingPolls = polls;
    if (!service.start(options)) {
        std::fprintf(stderr, "%s\n", qPrintable(service.errorString()));
        return 2;
    }
    TestConfig::install(service.config());
    ScopedUserDefaults defaults;
    ConsoleCapture console;
    auto analytics = RecordingAnalytics::install();
    KeychainStore::setBackendForTesting(makeSecretServiceKeychainBackend());
    NetworkManager network(service.config());

    ImageEditServices services;
    services.records = ScreenRecords::live();
    services.ratingCard = CustomRatingServices::live();
    services.notificationPopup = PushNotificationPopupServices::live();
    services.useGenerationClient(network);
    services.remoteFlag = [](const QString&) { return false; };
    services.appRatingShowFrequency = [] { return qint64(20); };
    services.repollDelaySeconds = 1.0;

    // From here on the keyring does not answer: nothing has been read from it yet.
    ::kill(pid_t(daemon), SIGSTOP);

    QElapsedTimer run;
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QList<QPair<qint64, qint64>> longGaps; // (when in the run, how long), for a look at what they were
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = sinceTick.restart();
        longestGapMs = std::max(longestGapMs, gap);
        if (gap >= 20)
            longGaps.append({run.elapsed() - gap, gap});
    });
    run.start();
    sinceTick.start();
    ticker.start(1);

    ImageEditView view(Image(photo(width)), true, services);
    view.setSelectedFilter(FilterOption{QStringLiteral("Anime"), 1, QStringLiteral("anime")});
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!view.isLoading())
            loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(180'000, &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();
    const qint64 runMs = run.elapsed();
    ::kill(pid_t(daemon), SIGCONT);

    int requests = 0;
    int emptyIds = 0;
    for (const QJsonObject& request : service.requests()) {
        ++requests;
        if (DevService::header(request, "X-Device-ID").isEmpty())
            ++emptyIds;
    }
    if (qEnvironmentVariableIsSet("LUMIVEX_BENCH_GAPS")) {
        for (const auto& [when, gap] : longGaps)
            std::fprintf(stderr, "gap of %lld ms at %lld ms\n", static_cast<long long>(gap),
                         static_cast<long long>(when));
    }
    std::printf("longest_main_loop_gap_ms=%lld run_ms=%lld requests=%d empty_device_ids=%d result=%s\n",
                static_cast<long long>(longestGapMs), static_cast<long long>(runMs), requests, emptyIds,
                view.generatedImage().has_value() ? "picture" : "none");
    KeychainStore::setBackendForTesting(nullptr);
    RecordingAnalytics::uninstall();
    return view.generatedImage().has_value() ? 0 : 1;
}
