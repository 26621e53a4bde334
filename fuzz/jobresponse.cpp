// The service's job record: any bytes decode to a record or a described error, and a
// record we encode decodes to the same record.

#include "fuzzcheck.h"

#include "services/jobresponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto decoded = JobResponse::decode(fuzzInput(data, size));
    if (const auto* error = std::get_if<JobResponse::DecodingError>(&decoded)) {
        FUZZ_CHECK(!error->description.isEmpty(), "an error without a description");
        return 0;
    }
    const JobResponse& record = std::get<JobResponse>(decoded);
    const QByteArray encoded = record.encode();
    const auto again = JobResponse::decode(encoded);
    const auto* same = std::get_if<JobResponse>(&again);
    FUZZ_CHECK(same, "the encoded record does not decode: " + encoded);
    FUZZ_CHECK(*same == record, "the record changed on its way through encode and decode: " + encoded);
    return 0;
}
