// The configuration file: every key the repository's file holds is read, and each kind of mistake
// (an unknown key, a value of the wrong kind, a number out of range, a folder or a missing file in
// place of the file) is refused with a message that names the file, the line, the key and what is
// expected.
#include "app/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Without VOK_SOURCE_DIR the working directory stands in for the source root, so a run by hand has
// to start in the folder that holds config/vok.toml.
fs::path SourceDir() {
    const char* dir = std::getenv("VOK_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::current_path();
}

// gtest builds a new fixture for each test, so no test sees another's file. `dir` has to stay
// declared before `file`, whose initializer reads it.
class ConfigFile : public ::testing::Test {
protected:
    testing_support::TempDir dir{"config"};
    fs::path file = dir / "vok.toml";

    // The problems Load reports for `text`; empty when it loads.
    std::vector<std::string> Problems(const std::string& text) {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // Load opens the file. Opening it also empties the file, so nothing of an earlier case
        // remains.
        std::ofstream(file) << text;
        try {
            // Only ConfigError becomes a list of problems; another exception type leaves the
            // helper and fails the test.
            AppConfig::Load(file);
        } catch (const ConfigError& e) {
            return e.problems();
        }
        return {};
    }
};

TEST_F(ConfigFile, TheRepositorysFileLoadsWithEveryKeyKnown) {
    AppConfig c = AppConfig::Load(SourceDir() / "config" / "vok.toml");
    EXPECT_EQ(c.String("host.mode", ""), "fake");
    // Neither -1 nor an empty text equals an expected value here, so getting one back in place of
    // the file's setting fails the check.
    EXPECT_DOUBLE_EQ(c.Number("net.request_timeout_seconds", -1), 60);
    EXPECT_EQ(c.String("devices.fake.advert_code", ""), "101");
}

TEST_F(ConfigFile, EachMistakeNamesFileLineKeyAndWhatIsExpected) {
    struct Case {
        std::string text;
        std::string key;
        std::string expected;  // a fragment of the message
    };
    // Each text is a table header and one faulty setting, so exactly one problem is due. TOML
    // accepts inf and nan as floats, so they parse; nan compares false with both limits, and a
    // check for "below 0 or above the maximum" alone would let it through.
    const std::vector<Case> cases = {
        {"[net]\ntest_base_ur = \"http://127.0.0.1/vantigo\"", "net.test_base_ur", "not a setting"},
        {"[nett]\ntest_base_url = \"http://127.0.0.1/vantigo\"", "nett.test_base_url", "not a setting"},
        {"[net]\nrequest_timeout_seconds = \"60\"", "net.request_timeout_seconds",
         "is the text \"60\"; expected a number of seconds from 0 to 2147483"},
        {"[net]\nrequest_timeout_seconds = inf", "net.request_timeout_seconds",
         "expected a number of seconds"},
        {"[net]\nconnect_timeout_seconds = nan", "net.connect_timeout_seconds",
         "expected a number of seconds"},
        {"[net]\nconnect_timeout_seconds = -1", "net.connect_timeout_seconds",
         "expected a number of seconds"},
        {"[net]\nrequest_timeout_seconds = 2147484", "net.request_timeout_seconds", "from 0 to 2147483"},
        {"[net]\nproduction_base_url = \"http://example.com/vantigo\"", "net.production_base_url",
         "expected an https:// address"},
        {"[net]\nserver_public_key = \"not a key\"", "net.server_public_key", "DER RSA public key"},
        {"[content]\nbase_address = \"http://127.0.0.1/content\"", "content.base_address", "ending in /"},
        {"[content]\ncatalog_public_key = \"AAAA\"", "content.catalog_public_key", "32-byte Ed25519"},
        {"[host]\nmode = \"android\"", "host.mode", "expected \"fake\" or \"jvm\""},
        {"[host]\ndelay_ms = 1.5", "host.delay_ms", "expected a whole number of milliseconds"},
        {"[host]\nvideo_result = true", "host.video_result", "is true; expected \"success\" or \"fail\""},
        {"[devices.fake]\ndevice_info = '[1]'", "devices.fake.device_info", "flat JSON object"},
        {"[devices.fake]\naccess_key = 42", "devices.fake.access_key", "is the integer 42; expected a text"},
    };
    for (const Case& c : cases) {
        auto problems = Problems("# a comment first\n" + c.text + "\n");
        ASSERT_EQ(problems.size(), 1u) << c.text;
        const std::string& p = problems[0];
        // rfind from position 0 can match only at the start, which makes this a prefix test. The
        // space after the key stops a longer key from passing.
        EXPECT_EQ(p.rfind(file.string() + ":3: " + c.key + " ", 0), 0u) << p;
        EXPECT_NE(p.find(c.expected), std::string::npos) << p;
    }
}

TEST_F(ConfigFile, EveryProblemIsReportedAtOnceAndGoodValuesReadBackExactly) {
    auto problems =
        Problems("[net]\nrequest_timeout_seconds = inf\nbogus = 1\nconnect_timeout_seconds = 0.25\n");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("net.request_timeout_seconds"), std::string::npos);
    EXPECT_NE(problems[1].find("net.bogus"), std::string::npos);

    std::ofstream(file) << "[net]\nconnect_timeout_seconds = 0.1234567891\n";
    // Ten decimals would not survive a float or rounding to whole milliseconds.
    EXPECT_DOUBLE_EQ(AppConfig::Load(file).Number("net.connect_timeout_seconds", -1), 0.1234567891);
}

TEST_F(ConfigFile, AFolderAMissingFileAndBrokenTomlAreRefusedNamingTheFile) {
    for (const fs::path& p : {dir.path(), dir / "missing.toml"}) {
        try {
            AppConfig::Load(p);
            ADD_FAILURE() << p << " loaded";
        } catch (const ConfigError& e) {
            ASSERT_EQ(e.problems().size(), 1u);
            // The path is followed directly by ": ", with no line number, unlike a mistake inside
            // a file.
            EXPECT_EQ(e.problems()[0].rfind(p.string() + ": ", 0), 0u) << e.problems()[0];
            EXPECT_NE(e.problems()[0].find("expected a TOML configuration file"), std::string::npos);
        }
    }
    // The unclosed header is a syntax error, so this message does carry a line: 1.
    auto problems = Problems("[net\n");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind(file.string() + ":1:", 0), 0u) << problems[0];
}

}  // namespace
