/*
 * Holds a table that pairs dotted key names with closures that judge a parsed TOML node. The
 * factory functions make the closures when the table is first asked for; those for text build on
 * Text, which tests the node's kind before its content. Check runs the closure of the matching
 * entry, and Keys reads its names from the same table, so the two agree on which keys exist. A
 * problem reads "is ...; expected ..." and leaves out the key's name.
 */
#include "app/config_schema.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <sstream>

#include "engine/crypto/crypto.h"
#include "engine/json/json.h"

namespace config_schema {
namespace {

using Problem = std::optional<std::string>;
using Checker = std::function<Problem(const toml::node&)>;

struct Key {
    const char* name;
    Checker check;
};

// Each dereference follows a test of the same kind, so the optional holds a value. The last return
// takes what the tests leave over: dates, times and date-times.
std::string KindOf(const toml::node& v) {
    if (v.is_string()) return "the text \"" + *v.value<std::string>() + "\"";
    if (v.is_integer()) return "the integer " + std::to_string(*v.value<std::int64_t>());
    if (v.is_floating_point()) {
        std::ostringstream os;
        os << *v.value<double>();
        return "the number " + os.str();
    }
    if (v.is_boolean()) return *v.value<bool>() ? "true" : "false";
    if (v.is_array()) return "an array";
    if (v.is_table()) return "a table";
    return "a date or time";
}

Problem Expected(const toml::node& v, const std::string& what) {
    return "is " + KindOf(v) + "; expected " + what;
}

// Without `ok` every text passes, the empty one too. The order of the tests matters: `ok` runs
// only on a node known to be a string.
Checker Text(std::string what, std::function<bool(const std::string&)> ok = {}) {
    return [what, ok](const toml::node& v) -> Problem {
        if (!v.is_string() || (ok && !ok(*v.value<std::string>()))) return Expected(v, what);
        return std::nullopt;
    };
}

Checker OneOf(std::initializer_list<const char*> names) {
    std::string what;
    std::vector<std::string> allowed;
    for (const char* n : names) {
        what += (what.empty() ? "" : " or ") + std::string("\"") + n + "\"";
        // The closure outlives the initializer list, so it keeps its own copies of the names.
        allowed.emplace_back(n);
    }
    return Text(what, [allowed](const std::string& s) {
        for (auto& a : allowed)
            if (s == a) return true;
        return false;
    });
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

Checker Address(bool httpsOnly, bool endsInSlash, bool mayBeEmpty) {
    std::string what = httpsOnly ? "an https:// address" : "an http:// or https:// address";
    if (endsInSlash) what += " ending in /";
    if (mayBeEmpty) what += ", or \"\" for none";
    return Text(what, [=](const std::string& s) {
        // Empty text is settled by the flag alone, ahead of the scheme test that would refuse it.
        if (s.empty()) return mayBeEmpty;
        bool scheme = StartsWith(s, "https://") || (!httpsOnly && StartsWith(s, "http://"));
        return scheme && (!endsInSlash || s.back() == '/') && s.find_first_of(" \t\r\n") == std::string::npos;
    });
}

Checker Seconds() {
    std::ostringstream what;
    // The cast makes the limit print as 2147483; a stream would show the double as 2.14748e+06.
    what << "a number of seconds from 0 to " << static_cast<std::int64_t>(kMaxTimeoutSeconds)
         << " (0: no limit)";
    // A string stream cannot be copied, which std::function requires of its target, so the closure
    // captures the finished text.
    return [what = what.str()](const toml::node& v) -> Problem {
        double s = 0;
        if (v.is_integer())
            s = static_cast<double>(*v.value<std::int64_t>());
        else if (v.is_floating_point())
            s = *v.value<double>();
        else
            return Expected(v, what);
        // NaN fails both comparisons.
        if (!(s >= 0 && s <= kMaxTimeoutSeconds)) return Expected(v, what);
        return std::nullopt;
    };
}

Checker Integer(std::int64_t min, std::int64_t max, const std::string& unit) {
    std::string what =
        "a whole number of " + unit + " from " + std::to_string(min) + " to " + std::to_string(max);
    return [=](const toml::node& v) -> Problem {
        // A float is refused even when it is whole, such as 5.0. Both bounds are allowed values.
        if (!v.is_integer()) return Expected(v, what);
        std::int64_t i = *v.value<std::int64_t>();
        if (i < min || i > max) return Expected(v, what);
        return std::nullopt;
    };
}

Checker RsaPublicKey() {
    return Text("the Base64 text of a DER RSA public key", [](const std::string& s) {
        try {
            // The key itself is dropped: decoding and parsing without an exception is the whole
            // test.
            engine::crypto::RsaPublicKey::FromDer(engine::crypto::Base64Decode(s));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
}

Checker Ed25519PublicKey() {
    return Text("the Base64 text of a 32-byte Ed25519 public key, or \"\" for none",
                [](const std::string& s) {
                    if (s.empty()) return true;
                    try {
                        // Only the decoded length counts here; 32 bytes are 44 Base64 characters
                        // with the padding.
                        return engine::crypto::Base64Decode(s).size() == 32;
                    } catch (const std::exception&) {
                        return false;
                    }
                });
}

Checker JsonObject() {
    return Text("the text of a flat JSON object", [](const std::string& s) {
        try {
            // An array or a number parses as well but is no object, so it is refused like
            // malformed text.
            return engine::json::Value::Parse(s).IsObject();
        } catch (const std::exception&) {
            return false;
        }
    });
}

const std::vector<Key>& Schema() {
    // Built once, on the first call, so the returned reference stays valid. The order of the
    // entries is the order Keys gives.
    static const std::vector<Key> keys = {
        {"net.test_base_url", Address(false, false, false)},
        {"net.production_base_url", Address(true, false, false)},
        {"net.server_public_key", RsaPublicKey()},
        {"net.request_timeout_seconds", Seconds()},
        {"net.connect_timeout_seconds", Seconds()},
        {"content.base_address", Address(false, true, true)},
        {"content.remote_load_path", Text("a text")},
        {"content.catalog_public_key", Ed25519PublicKey()},
        {"content.builtin_dir", Text("the path of a folder")},
        {"host.mode", OneOf({"fake", "jvm"})},
        {"host.jar", Text("the path of the host jar")},
        {"host.device_info", Text("the path of a JSON file")},
        {"host.video_result", OneOf({"success", "fail"})},
        {"host.delay_ms", Integer(0, 2147483647, "milliseconds")},
        {"devices.fake.access_key", Text("a text")},
        {"devices.fake.advert_code", Text("a text")},
        {"devices.fake.device_info", JsonObject()},
    };
    return keys;
}

}  // namespace

// Names must match whole and in case: "net" or "Host.mode" falls through to the message at the
// end.
std::optional<std::string> Check(std::string_view key, const toml::node& value) {
    for (const Key& k : Schema())
        if (key == k.name) return k.check(value);
    return std::string("is not a setting of the game (see docs/configuration.md)");
}

std::vector<std::string> Keys() {
    std::vector<std::string> out;
    for (const Key& k : Schema()) out.emplace_back(k.name);
    return out;
}

}  // namespace config_schema
