// Web pictures from the dev server: a picture becomes a sprite over all of it with its pivot at the
// centre; a 404, an answer that is no picture and pictures over the size limit leave the image and the
// stored sprites alone; bad arguments send nothing; repeated and concurrent downloads end with the one
// that arrived last.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/http/http_client.h"
#include "engine/render/image_io.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "shell/ui/sprite_download.h"
#include "tests/engine/http/pump.h"
#include "tests/tools/devserver/test_server.h"

namespace {

using namespace std::chrono_literals;

void WritePicture(const std::filesystem::path& path, int width, int height) {
    engine::PixelImage picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 200);
    engine::WritePng(path, picture);
}

std::uint32_t Crc(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string BigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A PNG signature and header claiming width x height pixels, and nothing after: a few dozen bytes that
// would ask for gigabytes if the picture were decoded.
void WriteHeaderOnly(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
    const std::string ihdr =
        "IHDR" + BigEndian(width) + BigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    std::ofstream out(path, std::ios::binary);
    out << std::string("\x89PNG\r\n\x1a\n", 8) << BigEndian(13) << ihdr << BigEndian(Crc(ihdr));
}

class SpriteDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vok_sprites_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        WritePicture(dir / "square.png", 128, 128);
        WritePicture(dir / "banner.png", 64, 32);
        WritePicture(dir / "wide.png", engine::Texture2D::kMaxDecodeSide + 1, 1);  // a real picture, too wide
        WriteHeaderOnly(dir / "claim.png", 100000, 100000);
        std::ofstream(dir / "page.png") << "<html><body>Not found, but 200 anyway</body></html>";
        auto o = testing_devserver::TestOptions();
        o.contentDir = dir;
        server = testing_devserver::StartServer(o);
        GameUtils::SetDownloadClient(&http);
        placeholder = engine::Sprite::Create(std::make_shared<engine::Texture2D>(2, 2));
        image->sprite = placeholder;
        image->color = engine::Color(1, 0.5f, 0.25f, 1);
    }
    void TearDown() override {
        GameUtils::SetDownloadClient(nullptr);
        server.reset();
        std::filesystem::remove_all(dir);
    }

    // Unique to the test, so that sprites stored by other tests under an address of a port used again
    // do not count.
    std::string Url(const std::string& file) const {
        return server->BaseUrl() + "/content/" + file +
               "?test=" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    bool Finish() {
        return testing_http::PollUntil(http, [this] { return http.Active() == 0; });
    }
    std::shared_ptr<engine::Sprite> Stored(const std::string& url) const {
        auto it = GameUtils::DownloadedSprites().find(url);
        return it == GameUtils::DownloadedSprites().end() ? nullptr : it->second;
    }
    std::size_t Gets(const std::string& file) const {
        std::size_t n = 0;
        for (const auto& e : server->Log()) n += e.method == "GET" && e.path.find("/content/" + file) == 0;
        return n;
    }

    std::filesystem::path dir;
    std::unique_ptr<devserver::DevServer> server;
    engine::http::HttpClient http;
    engine::Engine engine;
    engine::Image* image = engine::GameObject::Create("Picture")->AddComponent<engine::Image>();
    std::shared_ptr<engine::Sprite> placeholder;
};

TEST_F(SpriteDownloadTest, APictureBecomesASpriteOverAllOfItWithItsPivotAtTheCentre) {
    const std::string url = Url("square.png");
    GameUtils::DownloadSprite(url, image);
    ASSERT_TRUE(Finish());
    ASSERT_NE(image->sprite, placeholder);
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->texture()->width(), 128);
    EXPECT_EQ(image->sprite->texture()->height(), 128);
    const engine::UIRect rect = image->sprite->rect();
    EXPECT_EQ(std::vector<float>({rect.x, rect.y, rect.width, rect.height}),
              std::vector<float>({0, 0, 128, 128}));
    EXPECT_EQ(image->sprite->pivot(), engine::Vector2(0.5f, 0.5f));
    EXPECT_EQ(Stored(url), image->sprite);
    EXPECT_EQ(image->color, engine::Color(1, 0.5f, 0.25f, 1));  // the image's other settings stay
}

TEST_F(SpriteDownloadTest, FailuresLeaveTheImageAndTheStoredSpritesAlone) {
    for (const char* file : {"missing.png", "page.png", "wide.png", "claim.png"}) {
        const std::string url = Url(file);
        GameUtils::DownloadSprite(url, image);
        ASSERT_TRUE(Finish()) << file;
        EXPECT_EQ(Gets(file), 1u) << file;  // the request went out; its answer was refused
        EXPECT_EQ(image->sprite, placeholder) << file;
        EXPECT_EQ(Stored(url), nullptr) << file;
    }
}

TEST_F(SpriteDownloadTest, AnEmptyAddressOrAMissingImageSendsNothing) {
    GameUtils::DownloadSprite("", image);
    GameUtils::DownloadSprite(Url("square.png"), nullptr);
    engine::Destroy(image->gameObject());  // marked: on its way out
    GameUtils::DownloadSprite(Url("square.png"), image);
    EXPECT_EQ(http.Active(), 0u);
    testing_http::PollFor(http, 50ms);
    EXPECT_TRUE(server->Log().empty());
}

TEST_F(SpriteDownloadTest, TwoCallsForOneAddressBothDownloadAndTheLastToArriveIsKept) {
    const std::string url = Url("square.png");
    server->Inject(devserver::Fault{devserver::FaultKind::Delay, 0, 400ms});
    GameUtils::DownloadSprite(url, image);  // held by the server
    testing_http::PollFor(http, 100ms);
    GameUtils::DownloadSprite(url, image);
    ASSERT_TRUE(testing_http::PollUntil(http, [&] { return Stored(url) != nullptr; }));
    const std::shared_ptr<engine::Sprite> first = Stored(url);  // the second call's, arrived first
    EXPECT_EQ(image->sprite, first);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Gets("square.png"), 2u);
    EXPECT_NE(Stored(url), first);
    EXPECT_EQ(image->sprite, Stored(url));
}

TEST_F(SpriteDownloadTest, TwoAddressesForOneImageEndWithTheDownloadThatArrivedLast) {
    server->Inject(devserver::Fault{devserver::FaultKind::Delay, 0, 400ms});
    GameUtils::DownloadSprite(Url("square.png"), image);  // held by the server
    testing_http::PollFor(http, 100ms);
    GameUtils::DownloadSprite(Url("banner.png"), image);
    ASSERT_TRUE(testing_http::PollUntil(http, [&] { return Stored(Url("banner.png")) != nullptr; }));
    EXPECT_EQ(image->sprite->texture()->width(), 64);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(image->sprite->texture()->width(), 128);
    EXPECT_EQ(image->sprite, Stored(Url("square.png")));
    EXPECT_NE(Stored(Url("banner.png")), nullptr);
}

TEST_F(SpriteDownloadTest, AnImageDestroyedMeanwhileIsNotTouchedAndTheSpriteIsStillKept) {
    const std::string url = Url("square.png");
    GameUtils::DownloadSprite(url, image);
    engine::Destroy(image->gameObject());
    engine.Step(0.02f);  // the image is gone now
    ASSERT_TRUE(Finish());
    ASSERT_NE(Stored(url), nullptr);
    EXPECT_EQ(Stored(url)->texture()->width(), 128);
}

TEST_F(SpriteDownloadTest, WithoutAClientADownloadIsAnError) {
    GameUtils::SetDownloadClient(nullptr);
    EXPECT_THROW(GameUtils::DownloadSprite(Url("square.png"), image), std::logic_error);
}

}  // namespace
