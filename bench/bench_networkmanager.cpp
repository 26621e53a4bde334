// Building the service's requests: the signed headers, and the upload form for pictures
// of 5 MB (kept in memory) and 20 MB (written to a temporary file).

#include "services/multipartform.h"
#include "services/networkmanager.h"

#include "platform/keychainstore.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrl>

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
    KeychainStore::setBackendForTesting(std::make_shared<MemoryBackend>());
    NetworkManager manager(benchConfig());
    const QUrl url = *manager.jobStatusUrl(QStringLiteral("job-0123456789"));
    for (auto _ : state) {
        SessionRequest request = manager.makeRequest(url, true);
        benchmark::DoNotOptimize(request);
    }
    KeychainStore::setBackendForTesting(nullptr);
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the client's network session needs one
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
