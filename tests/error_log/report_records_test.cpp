/*
 * Covers the values an error report is made of and the meaning of the server's answers. Stored
 * JSON is checked and cut to its limits on the way in, and written in a fixed member order on the
 * way out. Day numbers decide whether a report is still recent. An HTTP status, with its retry
 * header and body, becomes one of three results: sent, retry later or rejected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_report/error_report.h"
#include "core/error_report/error_report_upload.h"

namespace kestrova::error_report {
namespace {

TEST(ErrorReportRecords, StoredJsonIsCheckedAndBounded) {
    // Starts from a valid record and merges the patch over it, so each case differs in one member.
    // A null in the patch would remove that member.
    const auto stored = [](Json patch) {
        Json value = {{"fingerprint", "0123456789abcdef"},
                      {"day", "2026-12-17"},
                      {"occurrences", 3},
                      {"source", "platform"},
                      {"error", "x"},
                      {"frames", Json::array()}};
        value.merge_patch(patch);
        return ErrorReport::fromStoredJson(value);
    };
    // A count outside 1 to 500 is moved to the nearer end and the record survives; a count of the
    // wrong type, below, loses the whole record.
    EXPECT_EQ(stored({{"occurrences", 0}})->occurrences, 1);
    EXPECT_EQ(stored({{"occurrences", 9999}})->occurrences, 500);
    EXPECT_FALSE(stored({{"day", "2025-1-5"}}));
    EXPECT_FALSE(stored({{"fingerprint", "0123456789ABCDEF"}}));
    EXPECT_FALSE(stored({{"occurrences", "3"}}));
    // Here only the library is dropped. The arrow needs a record to exist, so a wrong library type
    // must not refuse it.
    EXPECT_FALSE(stored({{"library", 5}})->library);

    Json frames = Json::array();
    for (int i = 0; i < 30; ++i)
        frames.push_back(std::string(500, 'f'));
    const auto clipped = stored({{"frames", frames}});
    // Of 30 frames 12 remain, each cut from 500 characters to 199 and an ellipsis.
    ASSERT_EQ(clipped->frames.size(), 12U);
    EXPECT_EQ(clipped->frames[0], std::string(199, 'f') + "\u2026");
    // A frame that is not a string throws instead of giving an empty result, so a caller has to
    // expect both.
    EXPECT_THROW(stored({{"frames", Json::array({"ok", 7})}}), std::exception);

    // Member order of both JSON forms is part of the upload contract.
    const Json upload = stored(Json::object())->toStoredJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : upload.items())
        keys.push_back(key);
    // The input had no library or build, yet both keys appear: absent values keep their place in
    // the output.
    EXPECT_EQ(keys, (std::vector<std::string>{"fingerprint", "day", "occurrences", "source",
                                              "library", "error", "frames", "build"}));
}

TEST(ErrorReportRecords, Days) {
    EXPECT_EQ(dayNumber("1970-01-01"), 0);
    EXPECT_EQ(dayNumber("1969-12-31"), -1);
    // An impossible date gets a number far in the past, so a comparison by age cannot take it for
    // recent.
    EXPECT_EQ(dayNumber("2026-02-30"), -(1LL << 30));
    // One day ahead of today is accepted and two are not. Looking back, 13 days pass and 14 do
    // not.
    EXPECT_TRUE(isRecentDay("2026-12-18", "2026-12-17"));
    EXPECT_FALSE(isRecentDay("2026-12-19", "2026-12-17"));
    EXPECT_TRUE(isRecentDay("2026-12-04", "2026-12-17"));
    EXPECT_FALSE(isRecentDay("2026-12-03", "2026-12-17"));
    EXPECT_FALSE(isRecentDay("garbage", "2026-12-17"));
}

TEST(ErrorReportUpload, StatusMapping) {
    const auto sent = std::get<ErrorReportSent>(
        resultForStatus(202, std::nullopt, R"({"rejected_fingerprints": ["0123456789abcdef"]})"));
    EXPECT_EQ(sent.rejectedFingerprints, (std::set<std::string>{"0123456789abcdef"}));
    // The status alone makes it a success. A body that cannot be used only means that no
    // fingerprint is listed as refused.
    for (const char* body : {"", "not json", "[]", R"({"rejected_fingerprints": [1]})"}) {
        EXPECT_TRUE(std::get<ErrorReportSent>(resultForStatus(200, std::nullopt, body))
                        .rejectedFingerprints.empty())
            << body;
    }
    EXPECT_EQ(std::get<ErrorReportRetryLater>(resultForStatus(429, " 120 ", "")).retryAfter,
              std::chrono::seconds(120));
    // Only a positive whole number of seconds counts as a delay. Other forms still mean retry
    // later, but without a time.
    for (const char* header : {"Wed, 21 Oct 2026 07:28:00 GMT", "1.5", "0", "-3"}) {
        EXPECT_FALSE(std::get<ErrorReportRetryLater>(resultForStatus(429, header, "")).retryAfter)
            << header;
    }
    // Besides server errors, 404 and 408 are worth another try, unlike the other 4xx codes in the
    // next list.
    for (int status : {404, 408, 503, 599}) {
        EXPECT_TRUE(std::holds_alternative<ErrorReportRetryLater>(
            resultForStatus(status, std::nullopt, "")));
    }
    for (int status : {100, 301, 400, 401, 403, 413}) {
        EXPECT_TRUE(
            std::holds_alternative<ErrorReportRejected>(resultForStatus(status, std::nullopt, "")));
    }
}

TEST(ErrorReportUpload, DeviceRecord) {
    const auto device =
        ErrorReportDevice::resolve({true, false}, "1.6.0+212", std::string(80, 'o'), "linux");
    ASSERT_TRUE(device);
    // Comparing the dumped text also fixes the member order and the explicit null. The
    // 80-character system name becomes 59 characters and an ellipsis.
    EXPECT_EQ(device->toJson().dump(),
              R"({"app_version":"1.6.0","build":"212","build_mode":"release","platform":"linux",)"
              R"("os_version":")" +
                  std::string(59, 'o') +
                  "\u2026"
                  R"(","device_model":null,"signed_in":true,"syncing":false})");
    // A version without a plus sign is valid and has no build. Five number parts, a suffix or an
    // unknown platform refuse the whole device.
    EXPECT_FALSE(ErrorReportDevice::resolve({}, "1.6", std::nullopt, "linux")->build);
    EXPECT_FALSE(ErrorReportDevice::resolve({}, "1.6.0.1.2", std::nullopt, "linux"));
    EXPECT_FALSE(ErrorReportDevice::resolve({}, "1.6-beta", std::nullopt, "linux"));
    EXPECT_FALSE(ErrorReportDevice::resolve({}, "1.6.0", std::nullopt, "beos"));
    EXPECT_FALSE(ErrorReportDevice::resolve({}, "1.6.0", "  ", "linux")->osVersion);
    // Both parts are replaced together: 1.5.0 and 200, joined again by versionText.
    const auto older = device->withVersion("1.5.0+200");
    EXPECT_EQ(older->appVersion, "1.5.0");
    EXPECT_EQ(older->versionText(), "1.5.0+200");
}

}  // namespace
}  // namespace kestrova::error_report
