/*
 * Encrypts short texts with the server's RSA public key and returns Base64. The key is held
 * process-wide as Base64 DER; each Encrypt call decodes it, rewrites it as RSAKeyValue XML and
 * parses modulus and exponent back out of that, so a replaced key takes effect from the next call.
 */
#include "shell/net/rsa.h"

#include <stdexcept>
#include <string_view>

#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "shell/net/net_settings.h"

namespace {

// A function-local static is built on first use, so the key is ready even for callers that run
// during static initialisation.
std::string& Key() {
    static std::string key = kDevServerPublicKey;
    return key;
}

// The text between <tag> and </tag>, which must be there exactly once.
std::string Element(std::string_view xml, std::string_view tag) {
    std::string open = "<" + std::string(tag) + ">";
    std::string close = "</" + std::string(tag) + ">";
    auto a = xml.find(open);
    auto b = a == std::string_view::npos ? a : xml.find(close, a + open.size());
    // Searching again from a + 1 finds a second opening tag, so a repeated element is refused
    // instead of the first being taken.
    if (a == std::string_view::npos || b == std::string_view::npos ||
        xml.find(open, a + 1) != std::string_view::npos)
        throw std::invalid_argument("RSA: key text has no single <" + std::string(tag) + "> element");
    return std::string(xml.substr(a + open.size(), b - a - open.size()));
}

}  // namespace

// The text is only stored here; it is first decoded in Encrypt, so a malformed key goes unnoticed
// until then.
void RSA::SetServerPublicKey(std::string base64Der) {
    Key() = std::move(base64Der);
}
const std::string& RSA::ServerPublicKey() {
    return Key();
}

std::string RSA::Encrypt(const std::string& data) {
    std::string result = RSAEncrypt(RSAPublicKey(Key()), data);
    engine::log::Info(data);
    engine::log::Info(result);
    return result;
}

std::string RSA::RSAPublicKey(const std::string& publicKey) {
    using namespace engine::crypto;
    auto key = RsaPublicKey::FromDer(Base64Decode(publicKey));
    return "<RSAKeyValue><Modulus>" + Base64Encode(key.Modulus()) + "</Modulus><Exponent>" +
           Base64Encode(key.Exponent()) + "</Exponent></RSAKeyValue>";
}

std::string RSA::RSAEncrypt(const std::string& xmlPublicKey, const std::string& content) {
    using namespace engine::crypto;
    if (xmlPublicKey.rfind("<RSAKeyValue>", 0) != 0)
        throw std::invalid_argument("RSA: key text is not an <RSAKeyValue> element");
    auto key = RsaPublicKey::FromModulusExponent(Base64Decode(Element(xmlPublicKey, "Modulus")),
                                                 Base64Decode(Element(xmlPublicKey, "Exponent")));
    // The padding contains random bytes, so encrypting the same text twice gives different
    // results.
    return Base64Encode(key.EncryptPkcs1v15(AsBytes(content)));
}
