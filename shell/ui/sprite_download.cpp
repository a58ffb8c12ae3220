#include "shell/ui/sprite_download.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/core/object.h"
#include "engine/http/http_client.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"

namespace {

std::unordered_map<std::string, std::shared_ptr<engine::Sprite>>& Down() {
    static std::unordered_map<std::string, std::shared_ptr<engine::Sprite>> down;
    return down;
}

engine::http::HttpClient*& Client() {
    static engine::http::HttpClient* client = nullptr;
    return client;
}

// The picture in the answer, or null. The decoder reads the size from the header before any pixel and
// refuses a picture over Texture2D::kMaxDecodeSide a side there, so a small answer claiming a huge
// picture costs nothing. The answer comes from anywhere on the web: one that is no picture is the
// address's fault, not the game's, and is treated like a failed transfer.
std::shared_ptr<engine::Texture2D> Picture(const engine::http::Response& response) {
    if (response.result != engine::http::Result::Success || response.bytes.empty()) return nullptr;
    try {
        return engine::Texture2D::Decode(response.bytes);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

}  // namespace

void GameUtils::DownloadSprite(const std::string& url, engine::Image* image) {
    if (url.empty() || !image || image->IsMarkedForDestroy()) return;
    engine::http::HttpClient* client = Client();
    if (!client) throw std::logic_error("GameUtils.DownloadSprite: no HTTP client is set for downloads");

    engine::http::Request request;
    request.method = engine::http::Method::Get;
    request.url = url;
    request.download = engine::http::Download::Image;
    client->Send(std::move(request),
                 [url, target = engine::Ref<engine::Image>(image)](const engine::http::Response& response) {
                     std::shared_ptr<engine::Texture2D> texture = Picture(response);
                     if (!texture) return;
                     auto sprite = engine::Sprite::Create(texture);
                     Down()[url] = sprite;
                     if (engine::Image* shown = target.Get()) shown->sprite = std::move(sprite);
                 });
}

const std::unordered_map<std::string, std::shared_ptr<engine::Sprite>>& GameUtils::DownloadedSprites() {
    return Down();
}

void GameUtils::SetDownloadClient(engine::http::HttpClient* client) {
    Client() = client;
}

engine::http::HttpClient* GameUtils::DownloadClient() {
    return Client();
}
