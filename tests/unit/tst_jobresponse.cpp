/*
 * Tests JobResponse::decode and JobResponse::encode. decode returns either a JobResponse or a
 * DecodingError whose description is never empty. job_id and status must be strings. The six
 * optional members (message, error, start_time, last_queried_time, completion_time, base64Image)
 * may be absent or null, which both read as "no value", while an empty string is kept as a value.
 * A wrong type in any known member, a non-object top level or text that isn't JSON fails the whole
 * decode. encode leaves out absent members and decodes back to an equal record.
 */
#include "services/jobresponse.h"
#include "support/testprogram.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Lets JobResponse serve as a QTest column type so the expected record can be fetched per row.
Q_DECLARE_METATYPE(JobResponse)

class TestJobResponse : public QObject {
    Q_OBJECT

private slots:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<JobResponse>("expected");

        // The braced fields go job_id, status, message, error, start_time, last_queried_time,
        // completion_time, base64Image. The all-members row below shows the order: "m", "e", "t1",
        // "t2", "t3" land in that sequence.
        QTest::newRow("required only, other status") << QByteArray(R"({"job_id":"j1","status":"queued"})")
                                                     << JobResponse{"j1", "queued", {}, {}, {}, {}, {}, {}};
        QTest::newRow("null error is no error")
            << QByteArray(R"({"job_id":"j1","status":"failed","error":null})")
            << JobResponse{"j1", "failed", {}, {}, {}, {}, {}, {}};
        // {} is an empty optional and QString("") is an optional holding an empty string. The two
        // must compare unequal, so this row tells "absent" from "empty".
        QTest::newRow("empty error is kept") << QByteArray(R"({"job_id":"j1","status":"failed","error":""})")
                                             << JobResponse{"j1", "failed", {}, QString(""), {}, {}, {}, {}};
        // "progress" and "extra" are not members and must be skipped, even though "extra" holds a
        // nested object and array. Member order in the JSON doesn't matter.
        QTest::newRow("every member, any order, unknown ones ignored")
            << QByteArray(R"({"base64Image":"QUJD","status":"completed","job_id":"j2","message":"m",)"
                          R"("error":"e","start_time":"t1","last_queried_time":"t2","completion_time":"t3",)"
                          R"("progress":0.5,"extra":{"a":[1,2]}})")
            << JobResponse{"j2", "completed", "m", "e", "t1", "t2", "t3", "QUJD"};
    }
    void decodes()
    {
        QFETCH(QByteArray, json);
        QFETCH(JobResponse, expected);
        const auto result = JobResponse::decode(json);
        // Reports the decoder's own description instead of a bare variant mismatch, so a failing
        // row says why.
        if (const auto* error = std::get_if<JobResponse::DecodingError>(&result))
            QFAIL(qPrintable(error->description));
        QCOMPARE(std::get<JobResponse>(result), expected);
    }

    // Each row carries one defect, and each must yield a DecodingError, never a partly filled
    // record.
    void failsAsAWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("job id a number")
            << QByteArray(R"({"job_id":7,"status":"completed","base64Image":"QUJD"})");
        QTest::newRow("status missing") << QByteArray(R"({"job_id":"j1"})");
        QTest::newRow("status null") << QByteArray(R"({"job_id":"j1","status":null})");
        QTest::newRow("start time a number")
            << QByteArray(R"({"job_id":"j1","status":"queued","start_time":12})");
        QTest::newRow("error an object") << QByteArray(R"({"job_id":"j1","status":"failed","error":{}})");
        // base64Image is a known member, so a boolean there is a type error even though status "x"
        // is an unrecognised value that decodes fine elsewhere.
        QTest::newRow("snake-cased image member is unknown, wrong type for a known one")
            << QByteArray(R"({"job_id":"j1","status":"x","base64Image":true})");
        QTest::newRow("array at the top") << QByteArray(R"([{"job_id":"j1","status":"queued"}])");
        QTest::newRow("not JSON") << QByteArray("<html>502</html>");
        QTest::newRow("empty") << QByteArray();
    }
    void failsAsAWhole()
    {
        QFETCH(QByteArray, json);
        const auto result = JobResponse::decode(json);
        QVERIFY(std::holds_alternative<JobResponse::DecodingError>(result));
        QVERIFY(!std::get<JobResponse::DecodingError>(result).description.isEmpty());
    }

    // The snake-cased spelling is just an unknown member: decoding succeeds, but the image stays
    // absent.
    void theMemberIsSpelledBase64Image()
    {
        const auto result =
            JobResponse::decode(R"({"job_id":"j","status":"completed","base64_image":"QUJD"})");
        QVERIFY(std::holds_alternative<JobResponse>(result));
        QVERIFY(!std::get<JobResponse>(result).base64Image.has_value());
    }

    void encodingLeavesOutAbsentValues()
    {
        const JobResponse record{"j1", "failed", {}, QString(""), {}, {}, {}, {}};
        const QJsonObject object = QJsonDocument::fromJson(record.encode()).object();
        // QJsonObject returns keys sorted. Only the present members appear, and the empty error is
        // written rather than dropped.
        QCOMPARE(object.keys(), (QStringList{"error", "job_id", "status"}));
        QCOMPARE(object.value("error").toString(), QString(""));
        // Encoding then decoding must give back a record equal to the original, empty error
        // included.
        const auto back = JobResponse::decode(record.encode());
        QCOMPARE(std::get<JobResponse>(back), record);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestJobResponse)
#include "tst_jobresponse.moc"
