// The stand-in's multipart reader. Input: a boundary, then the body. Any body is read or
// refused with a reason; the parts of one that is read, written again by the app's form
// writer under the same boundary, read back as the same parts.

#include "fuzzcheck.h"

#include "core/multipartform.h"
#include "tools/devservice/formparser.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// A header field that a header line can carry as it is.
bool fitsOnALine(const QByteArray& field)
{
    return !field.contains('\r') && !field.contains('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QByteArray boundary = QByteArray::fromStdString(input.ConsumeRandomLengthString(80));
    const QByteArray body = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    QString error;
    const auto parts = parseForm(body, boundary, &error);
    if (!parts) {
        FUZZ_CHECK(!error.isEmpty(), "a refusal without a reason");
        return 0;
    }
    FUZZ_CHECK(!parts->isEmpty(), "a form read without parts");
    MultipartForm form(boundary);
    for (const FormPart& part : *parts) {
        if (!fitsOnALine(part.name) || !fitsOnALine(part.fileName) || !fitsOnALine(part.contentType))
            return 0;
        form.append(part.content, part.name, part.fileName, part.contentType);
    }
    const QByteArray written = form.encode();
    const auto again = parseForm(written, boundary, &error);
    FUZZ_CHECK(again, "the parts written again are refused: " + error.toUtf8() + "\n" + written);
    FUZZ_CHECK(*again == *parts, "the parts changed on their way through the form writer:\n" + written);
    return 0;
}
