/*
 * Turns the words for a fault, a kind's name plus settings as text, into a checked FaultSpec.
 * ParseFault splits the one-line form into a name and a map and hands both to MakeFault, which
 * looks the name up in a table, checks each setting and refuses the whole request at the first one
 * it can't accept. Nothing here queues a fault or keeps state between calls: a refusal is an empty
 * optional, with the reason written through the error pointer when there is one.
 */
#include "tools/devserver/fault.h"

#include <charconv>

namespace devserver {
namespace {

struct Named {
    const char* name;
    FaultKind kind;
};
// Searched in both directions, by FaultName and FaultKindNamed: a kind left out here can't be
// asked for by name and prints as "?".
constexpr Named kKinds[] = {
    {"fail", FaultKind::Fail},         {"drop", FaultKind::Drop},   {"garbage", FaultKind::Garbage},
    {"truncate", FaultKind::Truncate}, {"delay", FaultKind::Delay}, {"endless", FaultKind::Endless},
    {"oversize", FaultKind::Oversize}, {"stale", FaultKind::Stale}, {"notjson", FaultKind::NotJson},
    {"norange", FaultKind::NoRange},   {"cut", FaultKind::Cut},
};

// The whole text must be one decimal number: "12x", "+5", "" and values past long long all give
// nothing. "-3" does parse, and MakeFault turns it down.
std::optional<long long> Number(const std::string& text) {
    long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

}  // namespace

const char* FaultName(FaultKind kind) {
    for (auto& k : kKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

std::optional<FaultKind> FaultKindNamed(std::string_view name) {
    for (auto& k : kKinds)
        if (name == k.name) return k.kind;
    return std::nullopt;
}

std::optional<FaultSpec> MakeFault(std::string_view name, const std::map<std::string, std::string>& params,
                                   std::string* error) {
    auto refuse = [&](std::string why) -> std::optional<FaultSpec> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    FaultSpec asked;
    auto kind = FaultKindNamed(name);
    if (!kind) return refuse("unknown fault \"" + std::string(name) + "\"");
    asked.fault.kind = *kind;
    for (auto& [key, value] : params) {
        if (key == "path") {
            asked.fault.path = value;
            continue;
        }
        auto n = Number(value);
        if (!n || *n < 0) return refuse(key + " wants a whole number not below 0, not \"" + value + "\"");
        if (key == "count") {
            if (*n < 1 || *n > 100000) return refuse("count wants 1 to 100000");
            asked.count = static_cast<int>(*n);
        } else if (key == "status") {
            if (*n < 100 || *n > 599) return refuse("status wants 100 to 599");
            asked.fault.status = static_cast<int>(*n);
        } else if (key == "ms") {
            asked.fault.delay = std::chrono::milliseconds(*n);
        } else if (key == "bytes") {
            asked.fault.bytes = static_cast<std::uint64_t>(*n);
        } else if (key == "chunked") {
            asked.fault.chunked = *n != 0;
        } else {
            return refuse("unknown setting \"" + key + "\"");
        }
    }
    // Tests for presence, not value: an explicit bytes=0 is accepted.
    if (asked.fault.kind == FaultKind::Oversize && !params.count("bytes"))
        return refuse("oversize wants bytes=N");
    if (asked.fault.kind == FaultKind::Cut && !params.count("bytes")) return refuse("cut wants bytes=N");
    return asked;
}

std::optional<FaultSpec> ParseFault(std::string_view asked, std::string* error) {
    auto q = asked.find('?');
    std::map<std::string, std::string> params;
    if (q != std::string_view::npos) {
        std::string_view rest = asked.substr(q + 1);
        while (!rest.empty()) {
            auto amp = rest.find('&');
            std::string_view pair = rest.substr(0, amp);
            // A trailing "&" leaves rest empty and ends the loop, while "a=1&&b=2" yields an empty
            // pair and is refused.
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
            auto eq = pair.find('=');
            if (eq == std::string_view::npos || eq == 0) {
                if (error) *error = "\"" + std::string(pair) + "\" is not key=value";
                return std::nullopt;
            }
            // The split is at the first "=", so a value may hold more of them. A repeated key
            // keeps its last value, and nothing is percent-decoded.
            params[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
        }
    }
    return MakeFault(asked.substr(0, q), params, error);
}

}  // namespace devserver
