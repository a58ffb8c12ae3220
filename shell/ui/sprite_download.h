// GameUtils' web pictures for the scripts: DownloadSprite fetches a picture over HTTP and shows it in a
// user-interface image, as a sprite over the whole picture with its pivot at the centre. It is
// fire-and-forget: whatever fails (the address, the transfer, an answer that is no picture or one
// larger than the engine decodes) leaves the image as it was, without a word.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

namespace engine {
class Image;
class Sprite;
namespace http {
class HttpClient;
}
}  // namespace engine

namespace GameUtils {

// Sends a GET for `url` and, once a picture arrives, keeps its sprite under `url` (replacing an earlier
// one) and sets it on `image` if the image still exists. Several downloads may run at once, for one
// image too: the last to arrive wins. An empty address or a missing image sends nothing. Throws
// std::logic_error when no HTTP client is set for downloads (SetDownloadClient).
void DownloadSprite(const std::string& url, engine::Image* image);

// Every sprite downloaded in this run, by address. Each stays referenced for the rest of the run, so
// that no unloading of unused assets takes it from an image.
const std::unordered_map<std::string, std::shared_ptr<engine::Sprite>>& DownloadedSprites();

// The client that downloads go through (the app's), or null to send none. Whoever sets it clears it
// before the client goes; requests in flight then never complete.
void SetDownloadClient(engine::http::HttpClient* client);
engine::http::HttpClient* DownloadClient();

}  // namespace GameUtils
