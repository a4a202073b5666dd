/*
 * Checks the text forms of identifiers and dates. Identifiers are generated, matched against the
 * expected layout and parsed back, and malformed texts must give no value. Dates start from a
 * fixed UTC moment and are formatted under chosen time zones, so the results don't depend on the
 * machine's settings.
 */
#include "foundation/DateFormat.h"
#include "foundation/Uuid.h"

#include "EnvironmentGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <ctime>
#include <regex>
#include <unordered_set>

namespace foundation {
namespace {

TEST(Uuid, RandomIdentifiersAreVersion4UpperCaseAndDistinct) {
    // The third group must start with 4, the version, and the fourth with 8, 9, A or B, the
    // variant.
    const std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::unordered_set<std::string> seen;
    constexpr int kCount = 100000;
    for (int i = 0; i < kCount; ++i) {
        const std::string text = Uuid::random().text();
        ASSERT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    // The set drops repeats, so a single duplicate would make it smaller than the count.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
}

TEST(Uuid, ParseAcceptsEitherCaseAndRejectsEverythingElse) {
    const auto upper = Uuid::parse("9F3A61C2-0B4E-4D7A-8C21-5E6F7A8B9C0D");
    const auto lower = Uuid::parse("9f3a61c2-0b4e-4d7a-8c21-5e6f7a8b9c0d");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(upper->text(), "9F3A61C2-0B4E-4D7A-8C21-5E6F7A8B9C0D");
    const Uuid fresh = Uuid::random();
    EXPECT_EQ(Uuid::parse(fresh.text()), fresh);
    // Several of these keep the right length of 36 and fail only on a moved dash, braces, spaces
    // or a sign, so a length check alone would not reject them.
    for (const char* bad : {"", "9F3A61C2-0B4E-4D7A-8C21-5E6F7A8B9C0",
                            "9F3A61C2-0B4E-4D7A-8C21-5E6F7A8B9C0D0", "9F3A61C20B4E-4D7A-8C21-5E6F7A8B9C0D-",
                            "9F3A61C2-0B4E-4D7A-8C21-5E6F7A8B9C0G", "{9F3A61C2-0B4E-4D7A-8C21-5E6F7A8B9C}",
                            "9F3A61C2 0B4E 4D7A 8C21 5E6F7A8B9C0D", "+F3A61C2-0B4E-4D7A-8C21-5E6F7A8B9C0D"})
        EXPECT_EQ(Uuid::parse(bad), std::nullopt) << bad;
}

std::chrono::system_clock::time_point utcTime(int year, int month, int day, int hour, int minute,
                                              int second) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so March 2025 becomes 125 and 2. timegm reads
    // the fields as UTC, whatever TZ says.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return std::chrono::system_clock::from_time_t(::timegm(&tm));
}

TEST(DateFormat, FormatsTheLocalTimeWithTheKnownLettersOnly) {
    testing::EnvironmentGuard env;
    env.set("TZ", "UTC");
    ::tzset();
    const auto take = utcTime(2025, 3, 14, 21, 7, 5);
    EXPECT_EQ(formatDate(take, "yyyy-MM-dd HH.mm"), "2025-03-14 21.07");
    EXPECT_EQ(formatDate(take, "HH:mm:ss"), "21:07:05");
    // Single letters, the three-letter yyy and quotes are not patterns and must come out
    // unchanged.
    EXPECT_EQ(formatDate(take, "y M d H m s yyy 'x'"), "y M d H m s yyy 'x'");
    EXPECT_EQ(formatDate(take, ""), "");

    // The local zone decides the fields; the locale never changes the digits.
    env.set("TZ", "Asia/Tokyo");
    ::tzset();
    const char* oldLocale = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string savedLocale = oldLocale ? oldLocale : "C";
    std::setlocale(LC_ALL, "ar_EG.UTF-8"); // may be missing; then the C locale stays
    // Tokyo is nine hours ahead, so 21:07 on the 14th becomes 06:07 on the 15th.
    EXPECT_EQ(formatDate(take, "yyyy-MM-dd HH.mm"), "2025-03-15 06.07");
    std::setlocale(LC_ALL, savedLocale.c_str());
    env.set("TZ", "UTC");
    ::tzset();
}

} // namespace
} // namespace foundation
