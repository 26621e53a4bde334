#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

// The service's job record, as it answers both the upload and the job-status request.
struct JobResponse {
    QString jobId;                          // "job_id", required
    QString status;                         // "status", required
    std::optional<QString> message;         // "message"
    std::optional<QString> error;           // "error"
    std::optional<QString> startTime;       // "start_time"
    std::optional<QString> lastQueriedTime; // "last_queried_time"
    std::optional<QString> completionTime;  // "completion_time"
    std::optional<QString> base64Image;     // "base64Image"

    struct DecodingError {
        QString description;
    };

    // Plain decoding: an object with the two required strings; each optional member a
    // string, null or absent; any other type anywhere fails the whole record.
    static std::variant<JobResponse, DecodingError> decode(const QByteArray& json);
    // Required members always, optional ones only when they hold a value.
    [[nodiscard]] QByteArray encode() const;

    bool operator==(const JobResponse&) const = default;
};
