// GameUtils, server side: the millisecond time stamp and the request sign that signed server calls carry
// in their "sign" header. GameUtils is a namespace so that each module adds its own helpers to it in
// a header of its own (shell/ui/game_utils_ui.h holds the presentation ones); scripts see one table.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class BaseDevices;

// A wall-clock date and time in the device's time zone; `ticks` are 100-nanosecond units within the second.
struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::int64_t ticks = 0;
};

namespace GameUtils {

// The Unix time of the instant in milliseconds: its 100-nanosecond ticks since 1970-01-01 00:00 UTC,
// divided by 10000 and rounded to the nearest whole number, halves to the even neighbour.
std::int64_t GetUnixTimeStamp(std::chrono::system_clock::time_point dt);
// The same for a local wall-clock time, read in the device's zone with the offset in force at that time.
std::int64_t GetUnixTimeStamp(const LocalDateTime& dt);

// RSA.Encrypt of "user-timestamp-param1-param2", the user part from the access key of the current
// shell services' device bridge. Throws when the key has no user part or the text is too long for the key.
std::string GenSign(const std::string& param1, const std::string& param2);
std::string GenSign(BaseDevices& devices, const std::string& param1, const std::string& param2);

// The sign text that GenSign encrypts, at the given instant.
std::string SignText(const std::string& accessKey, std::int64_t timeStamp, const std::string& param1,
                     const std::string& param2);
// The text between the first and the second "_" of the access key. Throws when there is no "_"; the
// message never holds the key itself.
std::string UserPart(const std::string& accessKey);

}  // namespace GameUtils
