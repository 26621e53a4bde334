// The service client's parts that need no server: the pin, request addresses, headers and
// the order of events and completions.

#include "core/mainqueue.h"
#include "core/tlspin.h"
#include "platform/bundleinfo.h"
#include "services/networkmanager.h"
#include "support/opensslcheck.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a shell pipeline of the openssl tool; its standard output.
QByteArray shell(const QString& command)
{
    QProcess process;
    // Running the command through sh -c lets it use pipes and &&. The exit code checked is that of
    // the last command in the pipeline.
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    // On a time-out or a non-zero exit the result is empty, which makes the callers' comparisons
    // fail.
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// A self-signed certificate made by the openssl tool, not by our code. `compressed`:
// the EC point is stored in compressed form.
TlsCertificate makeCertificate(const QString& folder, const QStringList& keyArguments,
                               bool compressed = false)
{
    const QString key = folder + QStringLiteral("/key.pem");
    const QString cert = folder + QStringLiteral("/cert.pem");
    // The commands are chained with &&, so a failing step stops the rest and the output stays
    // empty.
    QString command =
        QStringLiteral("openssl genpkey %1 -out %2").arg(keyArguments.join(QLatin1Char(' ')), key);
    if (compressed)
        command += QStringLiteral(" && openssl ec -in %1 -conv_form compressed -out %1").arg(key);
    // The certificate is a self-signed x509 valid for 2 days; cat prints its PEM to standard
    // output so shell() returns it.
    command += QStringLiteral(" && openssl req -x509 -key %1 -days 2 -subj /CN=test -out %2 && cat %2")
                   .arg(key, cert);
    const QList<TlsCertificate> made = TlsCertificate::fromPem(shell(command));
    // Aborts the whole program, because none of the pin tests can run without a certificate.
    if (made.isEmpty())
        qFatal("openssl made no certificate");
    return made.first();
}

// The pin computed by the openssl tool alone: SHA-256 over PKCS #1 for RSA, over the
// uncompressed point (the last 65 bytes of its uncompressed DER form) for EC P-256.
QString referencePin(const QString& folder, bool rsa)
{
    const QString cert = folder + QStringLiteral("/cert.pem");
    // For RSA the pin is taken over the PKCS #1 RSAPublicKey DER. For EC it is taken over the last
    // 65 bytes of the uncompressed SubjectPublicKeyInfo DER. Either way the hash is SHA-256 and
    // the 32-byte result is base64, which gives 44 characters.
    const QString raw =
        rsa ? QStringLiteral("openssl rsa -pubin -RSAPublicKey_out -outform DER")
            : QStringLiteral(
                  "openssl ec -pubin -conv_form uncompressed -outform DER 2>/dev/null | tail -c 65");
    return QString::fromLatin1(
        shell(
            QStringLiteral("openssl x509 -in %1 -pubkey -noout | %2 | openssl dgst -sha256 -binary | base64")
                .arg(cert, raw))
            .trimmed());
}

QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    // Returns the first header with that name.
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    // A readable marker, so that a missing header fails the comparison with a clear value instead
    // of an empty one.
    return "<absent>";
}

} // namespace

class TestNetworkManagerParts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pinOfKey_data();
    void pinOfKey();
    void pinComparisonIsExact();
    void serviceEvaluatorAsksThePinWhateverTheHost();
    void jobStatusUrl_data();
    void jobStatusUrl();
    void identityHeaders_data();
    void identityHeaders();
    void countryFromLocale_data();
    void countryFromLocale();
    void countryFromLocaleName_data();
    void countryFromLocaleName();
    void localeFromEnvironment_data();
    void localeFromEnvironment();
    void sessionHeaders();
    void acceptLanguage_data();
    void acceptLanguage();
    void failureIsLoggedBeforeCompletionSuccessAfter();
    void unformableJobIdSendsNothing();
    void completionRunsLaterOnMainThreadOnce();

private:
    std::unique_ptr<ScopedKeychain> m_keychain;
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::shared_ptr<RecordingAnalytics> m_analytics;
};

void TestNetworkManagerParts::init()
{
    // Each test function gets a fresh in-memory keychain, its own defaults, a recording analytics
    // sink and the test configuration.
    m_keychain = std::make_unique<ScopedKeychain>(std::make_shared<MemoryKeychainBackend>());
    m_defaults = std::make_unique<ScopedUserDefaults>();
    m_analytics = RecordingAnalytics::install();
    TestConfig::install();
}

void TestNetworkManagerParts::cleanup()
{
    // Tears down in the reverse order of init.
    RecordingAnalytics::uninstall();
    m_analytics.reset();
    m_defaults.reset();
    m_keychain.reset();
    // The country tests change the default locale, so it is reset to the system locale after each
    // test.
    QLocale::setDefault(QLocale::system());
}

void TestNetworkManagerParts::pinOfKey_data()
{
    QTest::addColumn<QStringList>("keyArguments");
    QTest::addColumn<bool>("compressed");
    const QStringList ec{QStringLiteral("-algorithm"), QStringLiteral("EC"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:P-256")};
    QTest::newRow("RSA") << QStringList{QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                                        QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:2048")}
                         << false;
    QTest::newRow("EC P-256, point stored uncompressed") << ec << false;
    QTest::newRow("EC P-256, point stored compressed") << ec << true;
}

void TestNetworkManagerParts::pinOfKey()
{
    QFETCH(QStringList, keyArguments);
    QFETCH(bool, compressed);
    QTemporaryDir dir;
    const TlsCertificate certificate = makeCertificate(dir.path(), keyArguments, compressed);
    // Rows are told apart by the algorithm argument: only the RSA row contains "RSA".
    const bool rsa = keyArguments.contains(QStringLiteral("RSA"));
    // The certificate really stores the point the way the row says: 33 or 65 bytes.
    if (!rsa)
        QCOMPARE(shell(QStringLiteral(
                           "openssl x509 -in %1/cert.pem -pubkey -noout | openssl pkey -pubin -outform DER")
                           .arg(dir.path()))
                     .size(),
                 compressed ? 59 : 91);
    const QString pin = TlsPin::publicKeyHash(certificate.x509());
    QCOMPARE(pin.size(), 44);
    // The pin must match the openssl-only reference even when the certificate stores a compressed
    // point.
    QCOMPARE(pin, referencePin(dir.path(), rsa));
    QVERIFY(NetworkManager::matchesPinnedKey(ServerTrust(certificate.x509()), pin));
}

void TestNetworkManagerParts::pinComparisonIsExact()
{
    QTemporaryDir dir;
    const TlsCertificate certificate =
        makeCertificate(dir.path(), {QStringLiteral("-algorithm"), QStringLiteral("RSA")});
    const ServerTrust trust(certificate.x509());
    const QString pin = TlsPin::publicKeyHash(certificate.x509());
    QCOMPARE(pin.size(), 44);
    // The pin compares exactly, including letter case. The case flip picks whichever direction
    // changes the string, so the altered pin always differs from the real one.
    QVERIFY(!NetworkManager::matchesPinnedKey(trust, pin.toLower() == pin ? pin.toUpper() : pin.toLower()));
    // A pin one character short must not match.
    QVERIFY(!NetworkManager::matchesPinnedKey(trust, pin.chopped(1)));
    QVERIFY(!NetworkManager::matchesPinnedKey(trust, QString()));
    // A trust with no certificate must fail even against an empty pin.
    QVERIFY(!NetworkManager::matchesPinnedKey(ServerTrust(nullptr), QString()));
}

// The session's one evaluator decides by the pin of the configured service key alone.
void TestNetworkManagerParts::serviceEvaluatorAsksThePinWhateverTheHost()
{
    QTemporaryDir dir;
    QTemporaryDir otherDir;
    const QStringList ec{QStringLiteral("-algorithm"), QStringLiteral("EC"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:P-256")};
    const TlsCertificate service = makeCertificate(dir.path(), ec);
    const TlsCertificate other = makeCertificate(otherDir.path(), ec);
    AppConfig config = TestConfig::make();
    // Only the service certificate's key is pinned; the other certificate has a key made
    // separately.
    config.pinnedKeyHash = TlsPin::publicKeyHash(service.x509());
    const NetworkManager manager(config);
    const CustomPublicKeyTrustEvaluator& evaluator = manager.trustEvaluator();
    // The host is varied to show it plays no part: the loopback address and a different name give
    // the same answers.
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("elsewhere.example")}) {
        QVERIFY(evaluator.evaluate(ServerTrust(service.x509()), host));
        QVERIFY(!evaluator.evaluate(ServerTrust(other.x509()), host));
        QVERIFY(!evaluator.evaluate(ServerTrust(nullptr), host));
    }
}

void TestNetworkManagerParts::jobStatusUrl_data()
{
    QTest::addColumn<QString>("jobId");
    QTest::addColumn<QString>("expected"); // empty: no request
    // The base comes from the test configuration, which points at port 1 on loopback.
    const QString base = QStringLiteral("https://127.0.0.1:1/api/lumivex/v1/generate/");
    QTest::newRow("plain") << "job-42" << base + "job-42";
    // The job id is percent-encoded as a single path segment, so "/", "?", "#" and "%" are escaped
    // and cannot change the path, query or fragment.
    QTest::newRow("slash") << "a/b" << base + "a%2Fb";
    QTest::newRow("query") << "a?x=1" << base + "a%3Fx=1";
    QTest::newRow("fragment") << "a#b" << base + "a%23b";
    QTest::newRow("climbs up") << "../../admin" << base + "..%2F..%2Fadmin";
    QTest::newRow("percent") << "a%2Fb" << base + "a%252Fb";
    // Characters a path segment may hold unescaped are left as they are.
    QTest::newRow("characters a segment may hold")
        << "a+b=c:d@e!f$g&h'i(j)k*l,m;n~o_p.q-r" << base + "a+b=c:d@e!f$g&h'i(j)k*l,m;n~o_p.q-r";
    QTest::newRow("brackets and quotes") << "[a]\"b\"" << base + "%5Ba%5D%22b%22";
    QTest::newRow("space and non-ASCII") << QString::fromUtf8("x y\u00fc") << base + "x%20y%C3%BC";
    // ".", "..", an empty id and an id that is not valid UTF-16 all produce no URL, and so no
    // request.
    QTest::newRow("dot dot") << ".." << QString();
    QTest::newRow("dot") << "." << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QString();
}

void TestNetworkManagerParts::jobStatusUrl()
{
    QFETCH(QString, jobId);
    QFETCH(QString, expected);
    NetworkManager manager(TestConfig::make());
    const auto url = manager.jobStatusUrl(jobId);
    if (expected.isEmpty()) {
        QVERIFY(!url);
        return;
    }
    QVERIFY(url);
    QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
    // The path "/api/lumivex/v1/generate/<id>" has 5 slashes, which shows the id never adds a
    // segment.
    QCOMPARE(url->path(QUrl::FullyEncoded).count(QLatin1Char('/')), 5);
}

void TestNetworkManagerParts::identityHeaders_data()
{
    QTest::addColumn<bool>("forJobStatus");
    QTest::newRow("upload") << false;
    QTest::newRow("job status") << true;
}

void TestNetworkManagerParts::identityHeaders()
{
    QFETCH(bool, forJobStatus);
    NetworkManager manager(TestConfig::make());
    const QString storedId = QStringLiteral("6DF3E780-0000-4000-8000-000000000001");
    const auto headers = manager.identityHeaders(forJobStatus, storedId);
    QList<QByteArray> names;
    for (const auto& header : headers)
        names.append(header.first);
    // The order of the headers is part of the check: Content-Type appears only for job status, and
    // then just before X-Country.
    QList<QByteArray> expectedNames{"X-Request-ID", "X-Device-ID", "X-Message-ID", "X-Request-Time",
                                    "Platform"};
    if (forJobStatus)
        expectedNames.append("Content-Type");
    expectedNames.append("X-Country");
    QCOMPARE(names, expectedNames);

    const QByteArray deviceId = headerValue(headers, "X-Device-ID");
    const QByteArray messageId = headerValue(headers, "X-Message-ID");
    const QByteArray time = headerValue(headers, "X-Request-Time");
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QCOMPARE(deviceId, storedId.toUtf8());
    QVERIFY(uuid.match(QString::fromLatin1(messageId)).hasMatch());
    // X-Request-Time is milliseconds since the epoch, which is 13 digits for current dates.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{13}$")).match(QString::fromLatin1(time)).hasMatch());
    // The time must be within a minute of now.
    QVERIFY(qAbs(time.toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60'000);
    // X-Request-ID is an HMAC-SHA256, base64-encoded, keyed with the signing key over device id,
    // then message id, then time. It is computed here by OpenSSL, independently of the app's own
    // code.
    QCOMPARE(headerValue(headers, "X-Request-ID"),
             OpenSslCheck::hmacSha256Base64(TestConfig::signingKey().toUtf8(), deviceId + messageId + time));
    // The Platform header is the fixed value "ios".
    QCOMPARE(headerValue(headers, "Platform"), QByteArray("ios"));
    if (forJobStatus)
        QCOMPARE(headerValue(headers, "Content-Type"), QByteArray("application/json"));

    // The message identifier and so the signature change with every request.
    const auto again = manager.identityHeaders(forJobStatus, storedId);
    // The device id stays the stored one, while the message id, and with it the signature, is new
    // on each call.
    QCOMPARE(headerValue(again, "X-Device-ID"), deviceId);
    QVERIFY(headerValue(again, "X-Message-ID") != messageId);
    QVERIFY(headerValue(again, "X-Request-ID") != headerValue(headers, "X-Request-ID"));
}

void TestNetworkManagerParts::countryFromLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Swiss German") << QLocale(QStringLiteral("de_CH")) << QByteArray("CH");
    QTest::newRow("French") << QLocale(QStringLiteral("fr_FR")) << QByteArray("FR");
    // A locale with no region gives "Unknown" rather than an empty value.
    QTest::newRow("no region") << QLocale::c() << QByteArray("Unknown");
}

void TestNetworkManagerParts::countryFromLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QByteArray, expected);
    // The manager takes the country from the default locale set here, so cleanup has to restore
    // that default.
    QLocale::setDefault(locale);
    NetworkManager manager(TestConfig::make());
    QCOMPARE(headerValue(manager.identityHeaders(false, QString()), "X-Country"), expected);
}

// The region as the locale's name gives it; a language alone names none, whatever region
// Qt would guess for it.
void TestNetworkManagerParts::countryFromLocaleName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("language only") << "en" << QByteArray("Unknown");
    QTest::newRow("language and codeset") << "de.UTF-8" << QByteArray("Unknown");
    QTest::newRow("region and codeset") << "en_GB.UTF-8" << QByteArray("GB");
    QTest::newRow("modifier") << "sr_RS@latin" << QByteArray("RS");
    // The region is found after a script subtag, but a script alone, as in zh-Hant, names no
    // region.
    QTest::newRow("script and region") << "zh-Hant-TW" << QByteArray("TW");
    QTest::newRow("script only") << "zh-Hant" << QByteArray("Unknown");
    // A numeric UN region such as 419 is passed through as it is.
    QTest::newRow("UN region number") << "es_419" << QByteArray("419");
    QTest::newRow("C") << "C.UTF-8" << QByteArray("Unknown");
    QTest::newRow("POSIX") << "POSIX" << QByteArray("Unknown");
    QTest::newRow("empty") << "" << QByteArray("Unknown");
}

void TestNetworkManagerParts::countryFromLocaleName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    QCOMPARE(NetworkManager::countryCode(name), expected);
}

// Without a locale set by the app, the platform's own settings decide: LC_ALL, LC_MESSAGES,
// LANG for the region, and LANGUAGE for the list of languages.
void TestNetworkManagerParts::localeFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("country");
    QTest::addColumn<QByteArray>("acceptLanguage");
    QTest::newRow("language only") << QByteArray("en") << QByteArray() << QByteArray("Unknown")
                                   << QByteArray("en;q=1.0");
    QTest::newRow("language and region")
        << QByteArray("de_CH.UTF-8") << QByteArray() << QByteArray("CH") << QByteArray("de-CH;q=1.0");
    QTest::newRow("the user's list, in order, at most six")
        << QByteArray("fr_FR.UTF-8") << QByteArray("fr_CA:fr:en_GB:de:it:es:pt") << QByteArray("FR")
        << QByteArray("fr-CA;q=1.0, fr;q=0.9, en-GB;q=0.8, de;q=0.7, it;q=0.6, es;q=0.5");
}

void TestNetworkManagerParts::localeFromEnvironment()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, country);
    QFETCH(QByteArray, acceptLanguage);
    // Undoes any default locale left by an earlier test, so that only the environment can decide.
    QLocale::setDefault(QLocale::system());
    const QByteArray savedAll = qgetenv("LC_ALL");
    const QByteArray savedLanguage = qgetenv("LANGUAGE");
    qputenv("LC_ALL", lcAll);
    qputenv("LANGUAGE", language);
    const QByteArray actualCountry = NetworkManager::countryCode();
    const QByteArray actualLanguages = NetworkManager::acceptLanguage();
    // The environment is restored before comparing, because a failing QCOMPARE returns at once and
    // would otherwise leave the changed variables for later tests.
    qputenv("LC_ALL", savedAll);
    qputenv("LANGUAGE", savedLanguage);
    QCOMPARE(actualCountry, country);
    QCOMPARE(actualLanguages, acceptLanguage);
}

void TestNetworkManagerParts::sessionHeaders()
{
    const auto headers = NetworkManager::sessionHeaders();
    // Accept-Encoding is a fixed list with descending q values.
    QCOMPARE(headerValue(headers, "Accept-Encoding"), QByteArray("br;q=1.0, gzip;q=0.9, deflate;q=0.8"));
    const QString agent = QString::fromUtf8(headerValue(headers, "User-Agent"));
    // Each BundleInfo value is escaped so its dots or brackets match literally; only the system
    // version is matched loosely, as three numbers.
    const QString expected =
        QStringLiteral("^%1/%2 \\(%3; build:%4; %5 [0-9]+\\.[0-9]+\\.[0-9]+\\) LumivexHTTP/1\\.0$")
            .arg(QRegularExpression::escape(BundleInfo::executableName()),
                 QRegularExpression::escape(BundleInfo::shortVersion()),
                 QRegularExpression::escape(BundleInfo::bundleIdentifier()),
                 QRegularExpression::escape(BundleInfo::buildNumber()),
                 QRegularExpression::escape(BundleInfo::systemName()));
    QVERIFY2(QRegularExpression(expected).match(agent).hasMatch(), qPrintable(agent));
}

void TestNetworkManagerParts::acceptLanguage_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("one") << QStringList{"en-US"} << QByteArray("en-US;q=1.0");
    // At most six languages are kept, with q stepping down by 0.1 from 1.0. In the seven-entry
    // list, "es" would be seventh and is dropped.
    QTest::newRow("at most six") << QStringList{"de-CH", "de", "fr", "it", "en-GB", "en", "es"}
                                 << QByteArray(
                                        "de-CH;q=1.0, de;q=0.9, fr;q=0.8, it;q=0.7, en-GB;q=0.6, en;q=0.5");
    // When the next entry is the same language without its script, only the plain form is sent.
    QTest::newRow("script form dropped when the plain one follows")
        << QStringList{"de-Latn-CH", "de-CH"} << QByteArray("de-CH;q=1.0");
    // The C locale is sent as "en".
    QTest::newRow("C locale") << QStringList{"C"} << QByteArray("en;q=1.0");
}

void TestNetworkManagerParts::acceptLanguage()
{
    QFETCH(QStringList, languages);
    QFETCH(QByteArray, expected);
    QCOMPARE(NetworkManager::acceptLanguage(languages), expected);
}

void TestNetworkManagerParts::failureIsLoggedBeforeCompletionSuccessAfter()
{
    QStringList seenAtCompletion;
    // This captures the events recorded at the moment the completion runs, which shows whether
    // each event was logged before or after it.
    auto completion = [&](const JobResult&) { seenAtCompletion = m_analytics->names(); };

    NetworkManager::handleJobResponse(
        NetworkError{NetworkError::Kind::RejectedStatus, 422,
                     QStringLiteral("Response status code was unacceptable: 422.")},
        completion);
    // On failure, generate_fail, carrying the error description as its parameter, is already
    // recorded when the completion is called.
    QCOMPARE(seenAtCompletion, QStringList{QStringLiteral("generate_fail")});
    QCOMPARE(m_analytics->events().value(0).parameters,
             (Analytics::Parameters{
                 {QStringLiteral("error"), QStringLiteral("Response status code was unacceptable: 422.")}}));

    m_analytics->clear();
    JobResponse done;
    done.jobId = QStringLiteral("1");
    done.status = QStringLiteral("completed");
    NetworkManager::handleJobResponse(done, completion);
    // On success, nothing has been recorded yet when the completion runs, so generate_success is
    // logged after it.
    QCOMPARE(seenAtCompletion, QStringList());
    QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("generate_success")});
    QCOMPARE(m_analytics->events().value(0).parameters, Analytics::Parameters());
}

void TestNetworkManagerParts::unformableJobIdSendsNothing()
{
    // Port 1 on loopback refuses at once, so a request that went out would fail quickly.
    NetworkManager manager(TestConfig::make());
    int unformableCalls = 0;
    int controlCalls = 0;
    // ".." forms no address, so its completion must never run. The "job-1" call is a control whose
    // request does go out.
    manager.checkJobStatus(QStringLiteral(".."), [&](const JobResult&) { ++unformableCalls; });
    manager.checkJobStatus(QStringLiteral("job-1"), [&](const JobResult&) { ++controlCalls; });
    // A configuration without a service address cannot form the upload's address either.
    NetworkManager unconfigured{AppConfig()};
    unconfigured.generateImage(QByteArray("jpeg"), true, 1, [&](const JobResult&) { ++unformableCalls; });
    // The control's completion shows the event loop ran long enough for a request to fail, and the
    // extra wait leaves time for any late completion.
    QTRY_COMPARE_WITH_TIMEOUT(controlCalls, 1, 30'000);
    QTest::qWait(200);
    QCOMPARE(unformableCalls, 0);
    // The recorded events hold a single generate_fail, so the calls that could not form an address
    // add none.
    QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("generate_fail")});
}

void TestNetworkManagerParts::completionRunsLaterOnMainThreadOnce()
{
    NetworkManager manager(TestConfig::make());
    int calls = 0;
    bool returned = false;
    bool onMainThread = false;
    bool afterReturn = false;
    NetworkError error;
    manager.generateImage(QByteArray("jpeg"), true, 1, [&](const JobResult& result) {
        ++calls;
        // The completion records where and when it runs, so the checks after the call can show it
        // ran once, on the main thread, and only after generateImage had returned.
        onMainThread = MainQueue::isMainThread();
        afterReturn = returned;
        if (const auto* failure = std::get_if<NetworkError>(&result))
            error = *failure;
    });
    returned = true;
    // Even a request that fails at once must not call the completion before generateImage returns.
    QCOMPARE(calls, 0);
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 30'000);
    QTest::qWait(100);
    QCOMPARE(calls, 1);
    QVERIFY(onMainThread);
    QVERIFY(afterReturn);
    // The refused connection on port 1 is reported as a transport error with a fixed prefix on its
    // description.
    QCOMPARE(error.kind, NetworkError::Kind::Transport);
    QVERIFY2(error.description.startsWith(QStringLiteral("URLSessionTask failed with error: ")),
             qPrintable(error.description));
}

LUMIVEX_TEST_GUILESS_MAIN(TestNetworkManagerParts)
#include "tst_networkmanagerparts.moc"
