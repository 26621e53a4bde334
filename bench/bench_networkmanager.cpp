// Building the service's requests: the signed headers, and the upload form for pictures
// of 5 MB (kept in memory) and 20 MB (written to a temporary file).
//
// With "upload" or "poll" as first argument it is instead one whole process that talks to
// a running stand-in service, for bench_networkmanager_compare.sh:
//   upload <service-url> <pin> <signing-key> <picture-bytes> [in-memory]
//       one upload of a picture that size; prints the process's resident memory with the
//       picture made and its peak over the upload ("in-memory": the form is not written
//       to a file however large, to show the one copy that costs)
//   poll <service-url> <pin> <signing-key> <polls> <interval-ms> [watch-loop]
//       an upload, then job-status polls as the editing screen makes them; prints the
//       CPU time the process used between polls ("watch-loop": also the main loop's
//       longest gap while the answers came in and were decoded)

#include "core/multipartform.h"
#include "services/networkmanager.h"
#include "services/uuidhelper.h"

#include "platform/keychainstore.h"
#include "platform/platformservices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

#include <cstdio>

#include <benchmark/benchmark.h>

namespace {

// The keychain in memory, so the numbers are ours and not the Secret Service's.
class MemoryBackend final : public KeychainBackend {
public:
    Read read(const QString& service, const QString& key) override
    {
        const auto it = m_items.constFind(service + QLatin1Char('/') + key);
        if (it == m_items.cend())
            return {ReadStatus::NotFound, {}, {}};
        return {ReadStatus::Found, *it, {}};
    }
    KeychainWriteResult write(const QString& service, const QString& key, const QByteArray& data) override
    {
        m_items.insert(service + QLatin1Char('/') + key, data);
        return KeychainWriteResult::success();
    }
    KeychainWriteResult remove(const QString& service, const QString& key) override
    {
        m_items.remove(service + QLatin1Char('/') + key);
        return KeychainWriteResult::success();
    }

private:
    QHash<QString, QByteArray> m_items;
};

AppConfig benchConfig()
{
    AppConfig config;
    config.serviceBaseUrl = QUrl(QStringLiteral("https://127.0.0.1:1/api/lumivex/v1"));
    config.pinnedKeyHash = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    config.signingKey = QStringLiteral("3f9a1c7e5b2d4086a1e7c3b5d9f20486e1a3c5b7d9f1e2a4c6b8d0f2e4a6c8b0");
    return config;
}

void signedRequest(benchmark::State& state)
{
    NetworkManager manager(benchConfig());
    const QUrl url = *manager.jobStatusUrl(QStringLiteral("job-0123456789"));
    const QString deviceId = UUIDHelper::newUuidText(); // kept in memory once read
    for (auto _ : state) {
        SessionRequest request = manager.makeRequest(url, true, deviceId);
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(signedRequest);

// The whole upload body as it is sent: in memory below 10 MB, in a file from 10 MB on.
void uploadForm(benchmark::State& state)
{
    const QByteArray image(state.range(0), '\x5a');
    for (auto _ : state) {
        MultipartForm form;
        NetworkManager::appendGenerateForm(form, true, image, QStringLiteral("push-token"), 3);
        auto encoded = EncodedForm::make(form);
        benchmark::DoNotOptimize(encoded);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(uploadForm)->Arg(5'000'000)->Arg(20'000'000)->Unit(benchmark::kMillisecond);

// The form alone in memory, to show it costs one copy of the picture.
void uploadFormInMemory(benchmark::State& state)
{
    const QByteArray image(state.range(0), '\x5a');
    for (auto _ : state) {
        MultipartForm form;
        NetworkManager::appendGenerateForm(form, true, image, QStringLiteral("push-token"), 3);
        QByteArray body = form.encode();
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(uploadFormInMemory)->Arg(5'000'000)->Arg(20'000'000)->Unit(benchmark::kMillisecond);

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(static_cast<qsizetype>(qstrlen(field)) + 1)
                .trimmed()
                .split(' ')
                .value(0)
                .toLong();
    }
    return -1;
}

double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Waits on the event loop for one request's completion.
JobResult await(const std::function<void(JobCompletion)>& start)
{
    QEventLoop loop;
    std::optional<JobResult> outcome;
    start([&](const JobResult& result) {
        outcome = result;
        loop.quit();
    });
    loop.exec();
    return *outcome;
}

QString describe(const JobResult& result)
{
    if (const auto* error = std::get_if<NetworkError>(&result))
        return error->description;
    return QStringLiteral("ok ") + std::get<JobResponse>(result).status;
}

int runAgainstService(const QStringList& arguments)
{
    PlatformServices::configure(); // as at launch: the client logs analytics events
    KeychainStore::setBackendForTesting(std::make_shared<MemoryBackend>());
    AppConfig config = benchConfig();
    config.serviceBaseUrl = QUrl(arguments.value(1) + QStringLiteral("/api/lumivex/v1"));
    config.pinnedKeyHash = arguments.value(2);
    config.signingKey = arguments.value(3);
    NetworkManager manager(config);

    if (arguments.value(0) == QLatin1String("upload")) {
        const qsizetype size = arguments.value(4).toLongLong();
        if (arguments.value(5) == QLatin1String("in-memory"))
            manager.setFileThreshold(size * 2);
        QByteArray picture(size, Qt::Uninitialized);
        QRandomGenerator(1).fillRange(reinterpret_cast<quint32*>(picture.data()), size / 4);
        const long withPicture = statusKb("VmRSS");
        const JobResult result =
            await([&](JobCompletion done) { manager.generateImage(picture, true, 3, std::move(done)); });
        std::printf("picture_kb=%lld rss_with_picture_kb=%ld peak_kb=%ld extra_kb=%ld result=%s\n",
                    static_cast<long long>(size / 1024), withPicture, statusKb("VmHWM"),
                    statusKb("VmHWM") - withPicture, qPrintable(describe(result)));
        return std::holds_alternative<JobResponse>(result) ? 0 : 1;
    }

    const int polls = arguments.value(4).toInt();
    const int intervalMs = arguments.value(5).toInt();
    const JobResult upload = await(
        [&](JobCompletion done) { manager.generateImage(QByteArray(4096, 'j'), true, 3, std::move(done)); });
    if (!std::holds_alternative<JobResponse>(upload)) {
        std::printf("upload failed: %s\n", qPrintable(describe(upload)));
        return 1;
    }
    const QString jobId = std::get<JobResponse>(upload).jobId;
    // A 1 ms timer on the main loop: the longest gap between its ticks is the longest time
    // the loop was kept from its work.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGapMs = qMax(longestGapMs, sinceTick.restart()); });
    const bool watchLoop = arguments.value(6) == QLatin1String("watch-loop");
    qsizetype lastAnswerSize = 0;
    double idleCpu = 0;
    double pollCpu = 0;
    qint64 idleWallMs = 0;
    for (int poll = 0; poll < polls; ++poll) {
        const double before = cpuMs();
        if (watchLoop) {
            sinceTick.start();
            ticker.start(1);
        }
        const JobResult status =
            await([&](JobCompletion done) { manager.checkJobStatus(jobId, std::move(done)); });
        ticker.stop();
        pollCpu += cpuMs() - before;
        if (!std::holds_alternative<JobResponse>(status)) {
            std::printf("poll failed: %s\n", qPrintable(describe(status)));
            return 1;
        }
        lastAnswerSize = std::get<JobResponse>(status).base64Image.value_or(QString()).size();
        // The wait between polls: the client has nothing in flight.
        const double idleStart = cpuMs();
        QEventLoop idle;
        QTimer::singleShot(intervalMs, &idle, &QEventLoop::quit);
        idle.exec();
        idleCpu += cpuMs() - idleStart;
        idleWallMs += intervalMs;
    }
    std::printf("polls=%d poll_cpu_ms_each=%.2f idle_wall_ms=%lld idle_cpu_ms=%.2f idle_cpu_percent=%.4f",
                polls, pollCpu / polls, static_cast<long long>(idleWallMs), idleCpu,
                100.0 * idleCpu / idleWallMs);
    if (watchLoop)
        std::printf(" picture_text_kb=%lld longest_main_loop_gap_ms=%lld",
                    static_cast<long long>(lastAnswerSize / 1024), static_cast<long long>(longestGapMs));
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("upload") || arguments.value(0) == QLatin1String("poll"))
        return runAgainstService(arguments);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
