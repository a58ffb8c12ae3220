// The engine's cryptography: Base64, RSA public-key encryption (PKCS #1 v1.5), SHA-256 and Ed25519.
// OpenSSL stays behind this header; every failure is a CryptoError carrying OpenSSL's reason.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline ByteView AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string AsText(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(ByteView bytes);
// Strict: the standard alphabet, a length that is a multiple of 4, padding only at the end. No blanks.
Bytes Base64Decode(std::string_view text);

std::string HexEncode(ByteView bytes);

using Sha256Digest = std::array<std::uint8_t, 32>;
Sha256Digest Sha256(ByteView bytes);

// An RSA public key. Cheap to copy (shares the underlying key).
class RsaPublicKey {
public:
    // DER of an X.509 SubjectPublicKeyInfo holding an RSA key.
    static RsaPublicKey FromDer(ByteView der);
    // Unsigned big-endian modulus and public exponent.
    static RsaPublicKey FromModulusExponent(ByteView modulus, ByteView exponent);

    // Unsigned big-endian, without leading zero bytes.
    Bytes Modulus() const;
    Bytes Exponent() const;
    int Bits() const;
    // Largest plaintext that RSAES-PKCS1-v1_5 takes with this key (size in bytes minus 11).
    std::size_t MaxPkcs1Plaintext() const;
    Bytes ToDer() const;

    // RSAES-PKCS1-v1_5 with random padding: two encryptions of the same text differ.
    Bytes EncryptPkcs1v15(ByteView plaintext) const;

    struct Key;

private:
    explicit RsaPublicKey(std::shared_ptr<Key> key) : key_(std::move(key)) {}
    std::shared_ptr<Key> key_;
};

// An RSA private key; only tools (the dev server) hold one.
class RsaPrivateKey {
public:
    // PEM, PKCS #8 ("BEGIN PRIVATE KEY") or PKCS #1 ("BEGIN RSA PRIVATE KEY").
    static RsaPrivateKey FromPem(std::string_view pem);
    static RsaPrivateKey Generate(int bits);

    std::string ToPem() const;
    RsaPublicKey PublicKey() const;
    Bytes DecryptPkcs1v15(ByteView ciphertext) const;

private:
    explicit RsaPrivateKey(std::shared_ptr<RsaPublicKey::Key> key) : key_(std::move(key)) {}
    std::shared_ptr<RsaPublicKey::Key> key_;
};

// Ed25519: 32-byte public keys, 32-byte private seeds, 64-byte signatures.
struct Ed25519KeyPair {
    std::array<std::uint8_t, 32> publicKey;
    std::array<std::uint8_t, 32> privateKey;
};
Ed25519KeyPair Ed25519Generate();
Bytes Ed25519Sign(ByteView privateKey, ByteView message);
std::array<std::uint8_t, 32> Ed25519PublicFromPrivate(ByteView privateKey);
// False for a wrong signature; throws only for a malformed key (not 32 bytes).
bool Ed25519Verify(ByteView publicKey, ByteView message, ByteView signature);

}  // namespace engine::crypto
