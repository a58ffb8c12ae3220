/*
 * Follows a signature from its text to the server's answer: the text is built from the access key,
 * a millisecond stamp and two codes, encrypted with the public key, then decrypted with the
 * private key by the engine's crypto, by openssl and by a running dev server. The later tests pin
 * down how the stamp is rounded and converted from local time. Two pieces of state belong to the
 * whole process and are put back after use: the public key held by RSA, and the TZ variable that
 * Zone changes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "shell/net/game_utils.h"
#include "shell/net/net_logic.h"
#include "shell/net/rsa.h"
#include "tests/engine/http/pump.h"
#include "tests/shell/net/test_devices.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/devserver/test_server.h"

using namespace std::chrono;

// Gives tests the two key steps one at a time: base64 DER to the XML key text, and XML plus text
// to a base64 sign.
struct RSATestAccess {
    static std::string PublicKey(const std::string& k) { return RSA::RSAPublicKey(k); }
    static std::string Encrypt(const std::string& xml, const std::string& text) {
        return RSA::RSAEncrypt(xml, text);
    }
};

namespace {

// Only the digits after the underscore, 123456, appear in the sign text.
constexpr const char* kAccessKey = "0123456789abcdef0123456789abcdef_123456";

// Must be the private half of kDevServerPublicKey, or no decryption in these tests yields the
// original text.
std::filesystem::path PrivateKeyFile() {
    return testing_devserver::SourceDir() / "game" / "server" / "dev_rsa_private.pem";
}

engine::crypto::RsaPrivateKey PrivateKey() {
    std::ifstream in(PrivateKeyFile());
    std::stringstream s;
    s << in.rdbuf();
    return engine::crypto::RsaPrivateKey::FromPem(s.str());
}

// Undoes Encrypt in reverse order: base64 first, then PKCS #1 v1.5 decryption. The key file is
// read again on each call.
std::string Decrypt(const std::string& sign) {
    return engine::crypto::AsText(PrivateKey().DecryptPkcs1v15(engine::crypto::Base64Decode(sign)));
}

// What the openssl command line makes of the sign with the same private key.
std::string DecryptWithOpenssl(const std::string& sign) {
    testing_support::TempDir dir("sign");
    const auto in = dir / "sign.bin";
    const auto out = dir / "sign.txt";
    auto bytes = engine::crypto::Base64Decode(sign);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before openssl opens it.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The quotes keep a path with spaces in one piece; the padding mode has to match the one used
    // for encrypting.
    std::string cmd = "openssl pkeyutl -decrypt -inkey '" + PrivateKeyFile().string() + "' -in '" +
                      in.string() + "' -out '" + out.string() + "' -pkeyopt rsa_padding_mode:pkcs1";
    int rc = std::system(cmd.c_str());
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    // A failure comes back as text, so the caller's comparison fails and prints the exit status.
    return rc == 0 ? text.str() : "openssl failed with " + std::to_string(rc);
}

// Sets TZ for the life of the object.
class Zone {
public:
    explicit Zone(const char* tz) {
        // Copied at once, because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Without the second tzset the C library could keep converting by the test's zone after TZ is
    // restored.
    ~Zone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty means TZ was not set at all, which is different from set to an empty string; the
    // destructor then removes the variable.
    std::optional<std::string> old_;
};

}  // namespace

TEST(Sign, TwentySixCharacterTextsMakeDifferent88CharacterSignsThatDecryptToTheText) {
    // 6 digits of user, 13 of time, 3 and 1 for the codes, plus three dashes make 26 characters.
    std::string text = GameUtils::SignText(kAccessKey, 1700000000123, "101", "0");
    EXPECT_EQ(text, "123456-1700000000123-101-0");
    ASSERT_EQ(text.size(), 26u);

    engine::log::Capture cap;
    std::string a = RSA::Encrypt(text);
    std::string b = RSA::Encrypt(text);
    // A 512-bit key gives a 64-byte block, and base64 turns 64 bytes into 22 groups of 4, so 88
    // characters whatever the text's length.
    EXPECT_EQ(a.size(), 88u);
    EXPECT_EQ(b.size(), 88u);
    // PKCS #1 v1.5 encryption pads with fresh random bytes, so equal texts must not give equal
    // signs.
    EXPECT_NE(a, b);
    EXPECT_EQ(Decrypt(a), text);
    EXPECT_EQ(Decrypt(b), text);
    EXPECT_EQ(DecryptWithOpenssl(a), text);
    // Encrypt logs the text and then the result.
    auto lines = cap.Texts();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], text);
    EXPECT_EQ(lines[1], a);
}

TEST(Sign, TheDevServerAcceptsGenSignAndRefusesWhatDoesNotMatch) {
    auto server = testing_devserver::StartServer();
    engine::http::HttpClient http;
    TestDevices devices;
    devices.info->Set("accessKey", kAccessKey);
    NetSettings settings;
    settings.testBaseUrl = server->BaseUrl() + "/vantigo";

    struct Case {
        const char* name;
        std::string sign;
        bool accepted;
    };
    // An hour back in milliseconds. The "another user" case adds 3600000 to return to the present,
    // so that it is refused for its user and not for its age.
    auto oldStamp = GameUtils::GetUnixTimeStamp(system_clock::now() - hours(1));
    // The signs are made here, before any request goes out, so the fresh ones age while earlier
    // cases run. Eighty-eight A's have a sign's length but decode to 66 bytes, not 64.
    const std::vector<Case> cases = {
        {"GenSign", GameUtils::GenSign(devices, "101", "0"), true},
        {"another user", RSA::Encrypt(GameUtils::SignText("x_654321", oldStamp + 3600000, "101", "0")),
         false},
        {"an hour old", RSA::Encrypt(GameUtils::SignText(kAccessKey, oldStamp, "101", "0")), false},
        {"another advert code", GameUtils::GenSign(devices, "999", "0"), false},
        {"not a sign", std::string(88, 'A'), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetLogic net(devices, http, settings);  // a refusal holds its queue, so each case has its own
        StringDictionary head;
        head.Set("sign", c.sign);
        std::optional<std::string> text;
        std::optional<int> code;
        net.CallCloudFunction(
            "/look/ad/video?position=3", {}, [&](const std::string& t) { text = t; },
            [&](int k) { code = k; }, head);
        // Exactly one of the two callbacks is awaited; if neither comes, the assertion ends the
        // whole test and the remaining cases do not run.
        ASSERT_TRUE(testing_http::PollUntil(http, [&] { return text || code; }));
        if (c.accepted) {
            EXPECT_EQ(text.value_or(""), "{\"result\":{\"redBag\":5,\"position\":3}}");
            EXPECT_EQ(server->LastSignText(), Decrypt(c.sign)) << "server and client agree on the text";
        } else {
            // The caller gets the client's own code 3, while the HTTP status 403 is visible only
            // in the server's log.
            EXPECT_EQ(code.value_or(0), 3);
            EXPECT_EQ(server->Log().back().status, 403);
        }
    }
}

TEST(Sign, TextsOverFiftyThreeBytesAndKeysWithoutUserPartFail) {
    // The padding takes at least 11 bytes of the 64-byte block, which leaves 53 for the text.
    EXPECT_EQ(RSA::Encrypt(std::string(53, 'x')).size(), 88u);
    EXPECT_THROW(RSA::Encrypt(std::string(54, 'x')), std::exception);
    // In UTF-8 the last letter takes two bytes: 52 + 2 = 54, one too many, though there are only
    // 53 characters.
    EXPECT_THROW(RSA::Encrypt(std::string(52, 'x') + "é"), std::exception) << "bytes count, not characters";

    TestDevices devices;
    devices.info->Set("accessKey", kAccessKey);
    // 6 + 13 + 40 + 1 characters and three dashes make 63 bytes, so the limit also stops a sign
    // whose key is in order.
    EXPECT_THROW(GameUtils::GenSign(devices, std::string(40, '1'), "0"), std::exception);

    for (const char* key : {"", "0123456789abcdef0123456789abcdef"}) {
        TestDevices bad;
        bad.info->Set("accessKey", key);
        try {
            GameUtils::GenSign(bad, "101", "0");
            FAIL() << "a key without \"_\" has no user part";
        } catch (const std::invalid_argument& e) {
            // Searching for an empty string always succeeds at position 0, so this check makes
            // sense only for the non-empty key.
            if (*key) {
                EXPECT_EQ(std::string(e.what()).find(key), std::string::npos)
                    << "the key stays out of errors";
            }
        }
    }
    // The user part ends at the second underscore if there is one; nothing after the first
    // underscore gives an empty part, not an error.
    EXPECT_EQ(GameUtils::UserPart("abc_42_rest_more"), "42");
    EXPECT_EQ(GameUtils::UserPart("abc_"), "");
}

TEST(Sign, KeyTextForms) {
    std::string xml = RSATestAccess::PublicKey(kDevServerPublicKey);
    auto key = engine::crypto::RsaPublicKey::FromDer(engine::crypto::Base64Decode(kDevServerPublicKey));
    // AQAB is base64 for the bytes 01 00 01, the usual public exponent 65537.
    EXPECT_EQ(xml, "<RSAKeyValue><Modulus>" + engine::crypto::Base64Encode(key.Modulus()) +
                       "</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>");
    // DER puts a zero byte before a modulus whose top bit is set, to keep it positive; in base64
    // that byte would show as a leading AA.
    EXPECT_EQ(xml.find("<Modulus>AA"), std::string::npos) << "no leading zero byte";
    EXPECT_EQ(Decrypt(RSATestAccess::Encrypt(xml, "hello")), "hello");
    EXPECT_THROW(RSATestAccess::Encrypt("<RSAKeyValue><Modulus></Modulus></RSAKeyValue>", "x"),
                 std::exception);
    EXPECT_THROW(RSATestAccess::PublicKey("not base64!"), std::exception);
    // Valid base64 this time, so it is the DER parsing that has to fail.
    EXPECT_THROW(RSATestAccess::PublicKey(engine::crypto::Base64Encode(engine::crypto::AsBytes("not DER"))),
                 std::exception);

    // The key is a setting: another key is used as soon as it is set, and a broken one fails at Encrypt.
    auto other = engine::crypto::RsaPrivateKey::Generate(512);
    RSA::SetServerPublicKey(engine::crypto::Base64Encode(other.PublicKey().ToDer()));
    std::string sign = RSA::Encrypt("x");
    EXPECT_EQ(engine::crypto::AsText(other.DecryptPkcs1v15(engine::crypto::Base64Decode(sign))), "x");
    RSA::SetServerPublicKey("broken");
    EXPECT_THROW(RSA::Encrypt("x"), std::exception);
    // The setting outlives the test; left broken, it would make each later Encrypt in this process
    // throw.
    RSA::SetServerPublicKey(kDevServerPublicKey);
}

TEST(TimeStamp, HundredNanosecondTicksRoundToMillisecondsHalvesToEven) {
    struct Case {
        nanoseconds sinceEpoch;
        std::int64_t ms;
    };
    // The time is first cut to 100 ns ticks, then rounded. 500'099 ns becomes 5000 ticks, exactly
    // half a millisecond, and goes to the even 0; 500'100 ns is 5001 ticks, just over half, and
    // gives 1. Likewise 1.5 and 2.5 ms both give 2.
    const std::vector<Case> cases = {
        {500us, 0},
        {1500us, 2},
        {2500us, 2},
        {499'999ns, 0},
        {500'099ns, 0},
        {500'100ns, 1},
        {-500us, 0},
        {-1500us, -2},
        {-501us, -1},
        {999'999'999ns, 1000},
        {seconds(1719828000) + 123'456'700ns, 1719828000123},
    };
    // The cast is needed because the clock's own unit differs between standard libraries; the
    // 500'100 ns case needs a unit finer than a microsecond.
    for (auto& c : cases)
        EXPECT_EQ(GameUtils::GetUnixTimeStamp(
                      system_clock::time_point(duration_cast<system_clock::duration>(c.sinceEpoch))),
                  c.ms)
            << c.sinceEpoch.count() << " ns";
}

TEST(TimeStamp, IsTheTrueUnixTimeInAZoneWithSummerTime) {
    Zone berlin("Europe/Berlin");
    // 1970-01-01 01:00 in Berlin is midnight UTC; in July Berlin is two hours ahead, not one.
    EXPECT_EQ(GameUtils::GetUnixTimeStamp(LocalDateTime{1970, 1, 1, 1, 0, 0, 5000}), 0);
    // The last field counts 100 ns ticks: 15000 are 1.5 ms, rounded to 2, while the 5000 above are
    // 0.5 ms, rounded to 0.
    EXPECT_EQ(GameUtils::GetUnixTimeStamp(LocalDateTime{1970, 1, 1, 1, 0, 0, 15000}), 2);
    EXPECT_EQ(GameUtils::GetUnixTimeStamp(LocalDateTime{2024, 7, 1, 12, 0, 0, 0}),
              1719828000000);  // 10:00 UTC
    EXPECT_EQ(GameUtils::GetUnixTimeStamp(LocalDateTime{2024, 1, 15, 12, 0, 0, 0}),
              1705316400000);  // 11:00 UTC

    // The current time carries no zone offset either.
    auto now = GameUtils::GetUnixTimeStamp(system_clock::now());
    auto unix = static_cast<std::int64_t>(std::time(nullptr)) * 1000;
    // std::time drops the fraction of a second, so a correct stamp may be up to 999 ms ahead; a
    // zone offset would be off by at least minutes.
    EXPECT_LT(std::llabs(now - unix), 2000);
}

TEST(TimeStamp, FieldsCarryOverButALocalTimeBeyondTheTickRangeIsRefused) {
    Zone utc("UTC");
    // Out-of-range fields are carried into the next larger one, as the zone's calendar does it.
    EXPECT_EQ(GameUtils::GetUnixTimeStamp(LocalDateTime{1969, 13, 1, 0, 0, 0, 0}), 0);
    EXPECT_EQ(GameUtils::GetUnixTimeStamp(LocalDateTime{1970, 1, 1, 0, 0, -1, 0}), -1000);
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int64_t>::max();
    // 64-bit ticks reach roughly 29,000 years to either side of 1970, so the year 100000 does not
    // fit. In the last two entries the date and the ticks each fit alone and only their sum
    // overflows: one second before 1970 is -10,000,000 ticks, and adding -kMaxTicks goes below the
    // minimum.
    const LocalDateTime refused[] = {
        {kMin, 1, 1, 0, 0, 0, 0},     // the year offset leaves int
        {2024, kMin, 1, 0, 0, 0, 0},  // so does the month offset
        {100000, 1, 1, 0, 0, 0, 0},   // a time_t, but not as 100-nanosecond ticks
        {-100000, 1, 1, 0, 0, 0, 0}, {2024, 1, 1, 0, 0, 0, kMaxTicks}, {1969, 12, 31, 23, 59, 59, -kMaxTicks},
    };
    for (auto& dt : refused)
        EXPECT_THROW(GameUtils::GetUnixTimeStamp(dt), std::invalid_argument) << dt.year << "-" << dt.month;
}
