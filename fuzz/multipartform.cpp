// The app's upload form as the stand-in reads it. Input: the form's parts (names, file
// names, types and contents) and its boundary. The stand-in reads back exactly the parts
// the app appended, and the body's announced length, its bytes and its bytes written to a
// device all agree.

#include "fuzzcheck.h"

#include "core/multipartform.h"
#include "tools/devservice/formparser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QBuffer>

namespace {

// Header texts of the kind the app sends: printable ASCII without the quote that ends
// them.
QByteArray headerText(FuzzedDataProvider& input, std::size_t longest)
{
    QByteArray text = QByteArray::fromStdString(input.ConsumeRandomLengthString(longest));
    for (char& c : text) {
        if (c < 0x20 || c > 0x7E || c == '"')
            c = '_';
    }
    return text;
}

// A boundary of the characters multipart boundaries are made of (1 to 70 of them).
QByteArray boundaryText(FuzzedDataProvider& input)
{
    static const char allowed[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'()+_,-./:=?";
    QByteArray text;
    const int length = input.ConsumeIntegralInRange(1, 70);
    for (int i = 0; i < length; ++i)
        text += allowed[input.ConsumeIntegralInRange<int>(0, sizeof allowed - 2)];
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QByteArray boundary = input.ConsumeBool() ? MultipartForm::randomBoundary() : boundaryText(input);
    const QByteArray delimiter = "\r\n--" + boundary;
    MultipartForm form(boundary);
    QList<FormPart> appended;
    const int count = input.ConsumeIntegralInRange(1, 5);
    for (int i = 0; i < count; ++i) {
        FormPart part;
        part.name = headerText(input, 24);
        part.fileName = input.ConsumeBool() ? headerText(input, 24) : QByteArray();
        part.contentType = input.ConsumeBool() ? headerText(input, 24) : QByteArray();
        part.content = QByteArray::fromStdString(input.ConsumeRandomLengthString(512));
        // A form cannot carry a content holding its own delimiter, also not where the
        // content starts right after the part's empty line: the app's boundaries are random
        // for that reason.
        const QByteArray framed = "\r\n" + part.content + delimiter;
        if (framed.indexOf(delimiter) != framed.size() - delimiter.size())
            return 0;
        form.append(part.content, part.name, part.fileName, part.contentType);
        appended.append(part);
    }

    const QByteArray body = form.encode();
    FUZZ_CHECK(form.contentLength() == body.size(), "the announced length is not the body's");
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    FUZZ_CHECK(form.writeTo(device), "writing to memory failed");
    FUZZ_CHECK(device.data() == body, "the written body differs from the encoded one");

    QString error;
    const auto parts = parseForm(body, boundary, &error);
    FUZZ_CHECK(parts, "the stand-in refuses the app's form: " + error.toUtf8() + "\n" + body);
    FUZZ_CHECK(*parts == appended, "the stand-in reads other parts than the app wrote:\n" + body);
    return 0;
}
