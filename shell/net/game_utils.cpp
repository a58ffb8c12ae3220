#include "shell/net/game_utils.h"

#include <ctime>
#include <stdexcept>

#include "shell/devices/base_devices.h"
#include "shell/net/rsa.h"
#include "shell/services/shell_services.h"

namespace {

// n / d rounded to the nearest integer, halves to even, for any sign of n (d > 0). Exact, unlike a
// multiplication in double precision, whose 53 bits no longer hold today's tick counts.
std::int64_t DivRoundHalfEven(std::int64_t n, std::int64_t d) {
    std::int64_t q = n / d;
    std::int64_t r = n % d;
    if (r < 0) {  // floor division
        r += d;
        --q;
    }
    if (2 * r > d || (2 * r == d && (q & 1))) ++q;
    return q;
}

constexpr std::int64_t kTicksPerMs = 10000;

}  // namespace

std::int64_t GameUtils::GetUnixTimeStamp(std::chrono::system_clock::time_point dt) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(dt.time_since_epoch()).count();
    std::int64_t ticks = ns / 100 - (ns % 100 < 0 ? 1 : 0);  // whole ticks, as a clock of tick resolution
    return DivRoundHalfEven(ticks, kTicksPerMs);
}

std::int64_t GameUtils::GetUnixTimeStamp(const LocalDateTime& dt) {
    std::tm tm{};
    // The fields may be out of their ranges (mktime carries them over), but not so far that the year or
    // month offset, or the tick count of the instant, leaves its integer.
    if (__builtin_sub_overflow(dt.year, 1900, &tm.tm_year) || __builtin_sub_overflow(dt.month, 1, &tm.tm_mon))
        throw std::invalid_argument("GetUnixTimeStamp: the local time cannot be represented");
    tm.tm_mday = dt.day;
    tm.tm_hour = dt.hour;
    tm.tm_min = dt.minute;
    tm.tm_sec = dt.second;
    tm.tm_isdst = -1;  // whatever the zone had in force then: summer time is not assumed away
    tm.tm_wday = -1;   // mktime sets it on success; -1 alone is also a valid result
    std::time_t t = std::mktime(&tm);
    if (tm.tm_wday == -1)
        throw std::invalid_argument("GetUnixTimeStamp: the local time cannot be represented");
    std::int64_t ticks = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(t), std::int64_t{10'000'000}, &ticks) ||
        __builtin_add_overflow(ticks, dt.ticks, &ticks))
        throw std::invalid_argument("GetUnixTimeStamp: the local time cannot be represented");
    return DivRoundHalfEven(ticks, kTicksPerMs);
}

std::string GameUtils::UserPart(const std::string& accessKey) {
    auto first = accessKey.find('_');
    if (first == std::string::npos)
        throw std::invalid_argument("GenSign: the access key has no user part (no \"_\")");
    auto second = accessKey.find('_', first + 1);
    return accessKey.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

std::string GameUtils::SignText(const std::string& accessKey, std::int64_t timeStamp,
                                const std::string& param1, const std::string& param2) {
    return UserPart(accessKey) + "-" + std::to_string(timeStamp) + "-" + param1 + "-" + param2;
}

std::string GameUtils::GenSign(BaseDevices& devices, const std::string& param1, const std::string& param2) {
    std::string text =
        SignText(devices.GetAccessKey(), GetUnixTimeStamp(std::chrono::system_clock::now()), param1, param2);
    return RSA::Encrypt(text);
}

std::string GameUtils::GenSign(const std::string& param1, const std::string& param2) {
    return GenSign(RequireDeviceBridge("GenSign"), param1, param2);
}
