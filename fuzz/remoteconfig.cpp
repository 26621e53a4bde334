// The remote-configuration document: any bytes give values or a described error, and the
// values written back as a document read back the same.

#include "fuzzcheck.h"

#include "platform/remoteconfigclient.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString error;
    const auto values = RemoteConfigClient::parseDocument(fuzzInput(data, size), &error);
    if (!values) {
        FUZZ_CHECK(!error.isEmpty(), "a refusal without a description");
        return 0;
    }
    QJsonObject object;
    for (auto it = values->cbegin(); it != values->cend(); ++it)
        object.insert(it.key(), it.value());
    const QByteArray written = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const auto again = RemoteConfigClient::parseDocument(written, &error);
    FUZZ_CHECK(again, "the values written back are refused: " + error.toUtf8());
    FUZZ_CHECK(*again == *values, "the values changed on their way through a document: " + written);
    return 0;
}
