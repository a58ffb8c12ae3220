// The dev server's progress route: a save is stored only under a sign that the development key made for
// the same user, recently, over the same level and coins; an older save never replaces a newer one.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/crypto/crypto.h"
#include "engine/http/http_client.h"
#include "tests/engine/http/pump.h"
#include "tests/tools/devserver/test_server.h"

using namespace engine::http;

namespace {

// The saves are signed for and looked up under user 123456, the part of this key after the
// underscore, so both have to change together.
constexpr const char* kAccessKey = "0123456789abcdef0123456789abcdef_123456";

// Milliseconds since the Unix epoch, the unit of the stamp inside a sign: ten minutes is 10 * 60 *
// 1000.
long long Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class ProgressRoute : public ::testing::Test {
protected:
    // Runs before each test. The key is read from the same game/server folder that TestOptions
    // gives the server as its data, and its public half is derived here, so no second key file has
    // to be kept in step.
    void SetUp() override {
        server = testing_devserver::StartServer();
        std::ifstream in(testing_devserver::SourceDir() / "game/server/dev_rsa_private.pem");
        std::stringstream pem;
        pem << in.rdbuf();
        publicKey = engine::crypto::RsaPrivateKey::FromPem(pem.str()).PublicKey();
    }

    // A sign is the text encrypted with the public key, which the private key can open. PKCS #1
    // v1.5 padding is random, so two calls with the same text give different strings; a test that
    // means to send the same sign twice must keep the first result.
    std::string Sign(const std::string& text) const {
        return engine::crypto::Base64Encode(publicKey->EncryptPkcs1v15(engine::crypto::AsBytes(text)));
    }

    // The values are passed as strings and apart from the sign, so a test can send a level that is
    // no number, or values that differ from the signed ones.
    Response Save(const std::string& level, const std::string& coins, const std::string& sign,
                  const std::string& accessKey = kAccessKey) {
        Request r;
        r.method = Method::Post;
        r.url = server->BaseUrl() + "/vantigo/game/progress";
        r.headers = {{"accessKey", accessKey}, {"sign", sign}};
        r.form = {{"level", level}, {"coins", coins}};
        return testing_http::RunToEnd(client, std::move(r));
    }

    std::unique_ptr<devserver::DevServer> server;
    // Empty until SetUp has read the key; Sign dereferences it without a check.
    std::optional<engine::crypto::RsaPublicKey> publicKey;
    HttpClient client;
};

TEST_F(ProgressRoute, StoresASaveSignedOverItsValues) {
    // Read once, because the same number is signed here and compared with the stored stamp below.
    const long long stamp = Now();
    // The signed text is user, stamp, level and coins joined by dashes, in that order.
    Response r = Save("4", "120", Sign("123456-" + std::to_string(stamp) + "-4-120"));
    EXPECT_EQ(r.status, 200) << r.text;
    EXPECT_EQ(r.text, R"({"result":{"level":4,"coins":120}})");
    auto saved = server->SavedProgress("123456");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->level, 4);
    EXPECT_EQ(saved->coins, 120);
    EXPECT_EQ(saved->stamp, stamp);

    Request admin;
    admin.url = server->BaseUrl() + "/__admin/progress";
    EXPECT_EQ(testing_http::RunToEnd(client, std::move(admin)).text, R"({"123456":{"level":4,"coins":120}})");
}

TEST_F(ProgressRoute, RefusesWhatItCannotTrust) {
    const std::string stamp = std::to_string(Now());
    const std::string old = std::to_string(Now() - 10 * 60 * 1000);
    struct Case {
        const char* what;
        std::string level, coins, sign, accessKey;
        long status;
    };
    // The expected status tells the stages apart: 401 when the sign is missing, 403 when it
    // doesn't fit the request, 400 when it fits but the values are unusable. The last two rows
    // sign exactly what they send, so the values alone are at fault.
    const Case cases[] = {
        {"no sign", "2", "10", "", kAccessKey, 401},
        {"not a sign", "2", "10", "c2lnbg==", kAccessKey, 403},
        {"values changed after signing", "9", "9999", Sign("123456-" + stamp + "-2-10"), kAccessKey, 403},
        {"another user's sign", "2", "10", Sign("654321-" + stamp + "-2-10"), kAccessKey, 403},
        {"no access key", "2", "10", Sign("123456-" + stamp + "-2-10"), "", 403},
        {"an old sign", "2", "10", Sign("123456-" + old + "-2-10"), kAccessKey, 403},
        {"three fields", "2", "10", Sign("123456-" + stamp + "-2"), kAccessKey, 403},
        {"a level that is no number", "two", "10", Sign("123456-" + stamp + "-two-10"), kAccessKey, 400},
        {"negative coins", "2", "-5", Sign("123456-" + stamp + "-2--5"), kAccessKey, 400},
    };
    for (const Case& c : cases) {
        Response r = Save(c.level, c.coins, c.sign, c.accessKey);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.text;
    }
    // Both users are checked, since one row carries a sign made for 654321.
    EXPECT_FALSE(server->SavedProgress("123456"));
    EXPECT_FALSE(server->SavedProgress("654321"));
}

// The queue sends one save at a time, but a retried save may meet the one after it: the newer stays.
TEST_F(ProgressRoute, AnOlderSaveNeverReplacesANewerOne) {
    const long long t = Now();
    // Stamped a second before the save on the next line but sent after it, as a late retry would
    // be.
    const std::string first = Sign("123456-" + std::to_string(t - 1000) + "-2-30");
    ASSERT_EQ(Save("3", "50", Sign("123456-" + std::to_string(t) + "-3-50")).status, 200);
    EXPECT_EQ(Save("2", "30", first).status, 409);
    auto saved = server->SavedProgress("123456");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->level, 3);
    // The same save again, as a retry whose answer was lost sends it, is taken as before.
    const std::string again = Sign("123456-" + std::to_string(t + 1) + "-4-60");
    // t + 1 is newer than the stored t, so the save is taken. The second call carries an equal
    // stamp and is taken too: 409 is for a stamp that is strictly older.
    EXPECT_EQ(Save("4", "60", again).status, 200);
    EXPECT_EQ(Save("4", "60", again).status, 200);
    EXPECT_EQ(server->SavedProgress("123456")->level, 4);
}

}  // namespace
