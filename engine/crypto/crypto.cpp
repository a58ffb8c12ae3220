/*
 * Wraps OpenSSL for Base64, hex, SHA-256, RSA with PKCS#1 v1.5 padding and Ed25519. Raw OpenSSL
 * objects are put into owners, Key for key handles and Owned for contexts and other temporaries,
 * so that an exception frees them. Failed OpenSSL calls go through Fail, which throws CryptoError
 * with the queued reasons and empties the queue; checks made here throw CryptoError directly. RSA
 * key objects hold a shared handle, while the Ed25519 functions exchange raw bytes and build a
 * handle for each call.
 */
#include "engine/crypto/crypto.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>

namespace engine::crypto {

// Owns one EVP_PKEY reference; copying is deleted because two copies would free it twice. The
// private RSA key and the Ed25519 functions use it too, whatever the key's type.
struct RsaPublicKey::Key {
    EVP_PKEY* pkey = nullptr;
    explicit Key(EVP_PKEY* p) : pkey(p) {}
    ~Key() { EVP_PKEY_free(pkey); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
};

namespace {

// The reason OpenSSL queued for the last failure (and a clean queue for the next call).
std::string OpenSslReason() {
    std::string out;
    // ERR_get_error removes the oldest entry and returns 0 once the queue is empty, so the loop
    // both collects and clears.
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!out.empty()) out += "; ";
        out += buf;
    }
    return out.empty() ? std::string("no reason given") : out;
}

[[noreturn]] void Fail(std::string_view what) {
    throw CryptoError(std::string(what) + ": " + OpenSslReason());
}

struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    void operator()(BIGNUM* b) const { BN_free(b); }
    void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
    void operator()(BIO* b) const { BIO_free(b); }
};
template <class T>
using Owned = std::unique_ptr<T, CtxFree>;

bool IsRsa(EVP_PKEY* p) {
    return EVP_PKEY_get_base_id(p) == EVP_PKEY_RSA;
}

// With raw null, OpenSSL allocates the number and the caller must free it, hence Owned. The result
// is big-endian without leading zeros: an exponent of 65537 comes out as the three bytes 01 00 01.
Bytes BnParam(EVP_PKEY* p, const char* name) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(p, name, &raw) != 1) Fail(std::string("reading RSA parameter ") + name);
    Owned<BIGNUM> bn(raw);
    Bytes out(static_cast<std::size_t>(BN_num_bytes(bn.get())));
    BN_bn2bin(bn.get(), out.data());
    return out;
}

int B64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string Base64Encode(ByteView bytes) {
    if (bytes.empty()) return {};
    // EVP_EncodeBlock counts in int, so the input is capped where the output, a third longer,
    // still fits.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX / 4 * 3))
        throw CryptoError("Base64: input too large");
    // Each started group of 3 bytes gives 4 characters: 5 bytes give 4 * (7 / 3) = 8. The
    // terminating zero that EVP_EncodeBlock adds falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

Bytes Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        throw CryptoError("Base64: length " + std::to_string(text.size()) + " is not a multiple of 4");
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    // Checked here because EVP_DecodeBlock by itself skips whitespace at the ends. Up to two
    // trailing '=' are left out: in "TQ==" only T and Q are checked.
    for (std::size_t i = 0; i < text.size() - pad; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (B64Value(c) < 0) throw CryptoError("Base64: invalid character at offset " + std::to_string(i));
    }
    if (text.empty()) return {};
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw CryptoError("Base64: input too large");
    // Has room for the padding too: "TQ==" decodes to 3 bytes, and taking off the 2 padding bytes
    // below leaves 1.
    Bytes out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) Fail("Base64: decoding failed");
    // EVP_DecodeBlock counts the padding as zero bytes; they are not data.
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

// The high half of each byte comes first, so 0x2f becomes "2f".
std::string HexEncode(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

Sha256Digest Sha256(ByteView bytes) {
    Sha256Digest d{};
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), d.data(), &len, EVP_sha256(), nullptr) != 1 || len != d.size())
        Fail("SHA-256 failed");
    return d;
}

// ---- RSA public keys ----

RsaPublicKey RsaPublicKey::FromDer(ByteView der) {
    const unsigned char* p = der.data();
    // d2i_PUBKEY moves p past what it parsed, which is how trailing bytes are found: a 294-byte
    // key in a 300-byte buffer reports 6.
    EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
    if (!pkey) Fail("not a DER SubjectPublicKeyInfo");
    // Owned before the checks below, so that a throw frees the key.
    auto key = std::make_shared<Key>(pkey);
    if (p != der.data() + der.size())
        throw CryptoError("SubjectPublicKeyInfo: " + std::to_string(der.data() + der.size() - p) +
                          " trailing bytes");
    if (!IsRsa(pkey)) throw CryptoError("SubjectPublicKeyInfo does not hold an RSA key");
    return RsaPublicKey(std::move(key));
}

RsaPublicKey RsaPublicKey::FromModulusExponent(ByteView modulus, ByteView exponent) {
    if (modulus.empty() || exponent.empty()) throw CryptoError("RSA key: empty modulus or exponent");
    Owned<BIGNUM> n(BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr));
    Owned<BIGNUM> e(BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr));
    if (!n || !e) Fail("RSA key: bad modulus or exponent");
    Owned<OSSL_PARAM_BLD> bld(OSSL_PARAM_BLD_new());
    // The builder keeps pointers to n and e, so both must live until OSSL_PARAM_BLD_to_param has
    // copied them.
    if (!bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        Fail("RSA key: building parameters");
    Owned<OSSL_PARAM> params(OSSL_PARAM_BLD_to_param(bld.get()));
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* pkey = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &pkey, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        Fail("RSA key from modulus and exponent");
    return RsaPublicKey(std::make_shared<Key>(pkey));
}

Bytes RsaPublicKey::Modulus() const {
    return BnParam(key_->pkey, OSSL_PKEY_PARAM_RSA_N);
}
Bytes RsaPublicKey::Exponent() const {
    return BnParam(key_->pkey, OSSL_PKEY_PARAM_RSA_E);
}
int RsaPublicKey::Bits() const {
    return EVP_PKEY_get_bits(key_->pkey);
}

// PKCS#1 v1.5 padding takes at least 11 bytes of the modulus size: a 2048-bit key has 256 bytes
// and leaves 245. A key too small for the padding gives 0.
std::size_t RsaPublicKey::MaxPkcs1Plaintext() const {
    int size = EVP_PKEY_get_size(key_->pkey);
    return size > 11 ? static_cast<std::size_t>(size - 11) : 0;
}

Bytes RsaPublicKey::ToDer() const {
    unsigned char* buf = nullptr;
    int n = i2d_PUBKEY(key_->pkey, &buf);
    if (n <= 0) Fail("encoding SubjectPublicKeyInfo");
    Bytes out(buf, buf + n);
    OPENSSL_free(buf);
    return out;
}

// The length is checked first so that the error can name the limit. The padding includes random
// bytes, so encrypting the same plaintext twice gives different results.
Bytes RsaPublicKey::EncryptPkcs1v15(ByteView plaintext) const {
    if (plaintext.size() > MaxPkcs1Plaintext())
        throw CryptoError("RSA encryption: " + std::to_string(plaintext.size()) +
                          " bytes is too long for a " + std::to_string(Bits()) + "-bit key (at most " +
                          std::to_string(MaxPkcs1Plaintext()) + " bytes)");
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_->pkey, nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        Fail("RSA encryption: setting up");
    std::size_t len = 0;
    // With no output buffer this call only reports the size needed; the second call encrypts and
    // sets len to the bytes written.
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &len, plaintext.data(), plaintext.size()) != 1)
        Fail("RSA encryption");
    Bytes out(len);
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &len, plaintext.data(), plaintext.size()) != 1)
        Fail("RSA encryption");
    out.resize(len);
    return out;
}

// ---- RSA private keys ----

RsaPrivateKey RsaPrivateKey::FromPem(std::string_view pem) {
    Owned<BIO> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) Fail("reading PEM");
    EVP_PKEY* pkey = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    if (!pkey) Fail("not a PEM private key");
    auto key = std::make_shared<RsaPublicKey::Key>(pkey);
    if (!IsRsa(pkey)) throw CryptoError("PEM private key is not an RSA key");
    return RsaPrivateKey(std::move(key));
}

RsaPrivateKey RsaPrivateKey::Generate(int bits) {
    // The size goes through varargs and is read back as size_t, so the cast is required; a plain
    // int would not match.
    EVP_PKEY* pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits));
    if (!pkey) Fail("RSA key generation");
    return RsaPrivateKey(std::make_shared<RsaPublicKey::Key>(pkey));
}

std::string RsaPrivateKey::ToPem() const {
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    // No cipher or passphrase is given, so the PEM holds the key unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key_->pkey, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        Fail("writing PEM");
    char* data = nullptr;
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// Goes through the public DER encoding, so the result is a separate key without the private
// numbers.
RsaPublicKey RsaPrivateKey::PublicKey() const {
    unsigned char* buf = nullptr;
    int n = i2d_PUBKEY(key_->pkey, &buf);
    if (n <= 0) Fail("deriving the public key");
    Bytes der(buf, buf + n);
    OPENSSL_free(buf);
    return RsaPublicKey::FromDer(der);
}

Bytes RsaPrivateKey::DecryptPkcs1v15(ByteView ciphertext) const {
    Owned<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_->pkey, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        Fail("RSA decryption: setting up");
    // The first call gives an upper bound for the buffer; the plaintext is shorter because of the
    // padding, so out is cut to the real length.
    std::size_t len = 0;
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &len, ciphertext.data(), ciphertext.size()) != 1)
        Fail("RSA decryption");
    Bytes out(len);
    if (EVP_PKEY_decrypt(ctx.get(), out.data(), &len, ciphertext.data(), ciphertext.size()) != 1)
        Fail("RSA decryption");
    out.resize(len);
    return out;
}

// ---- Ed25519 ----

namespace {

void CheckSize(ByteView b, std::size_t want, const char* what) {
    if (b.size() != want)
        throw CryptoError(std::string("Ed25519: ") + what + " must be " + std::to_string(want) +
                          " bytes, not " + std::to_string(b.size()));
}

// Key can be neither copied nor moved; returning it by value works because it is built directly in
// the caller's variable.
RsaPublicKey::Key Ed25519Private(ByteView privateKey) {
    CheckSize(privateKey, 32, "private key");
    EVP_PKEY* p =
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, privateKey.data(), privateKey.size());
    if (!p) Fail("Ed25519: bad private key");
    return RsaPublicKey::Key(p);
}

std::array<std::uint8_t, 32> RawPublic(EVP_PKEY* p) {
    std::array<std::uint8_t, 32> out{};
    std::size_t len = out.size();
    if (EVP_PKEY_get_raw_public_key(p, out.data(), &len) != 1 || len != out.size())
        Fail("Ed25519: public key");
    return out;
}

}  // namespace

Ed25519KeyPair Ed25519Generate() {
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!raw) Fail("Ed25519 key generation");
    RsaPublicKey::Key key(raw);
    Ed25519KeyPair out{};
    std::size_t len = out.privateKey.size();
    if (EVP_PKEY_get_raw_private_key(raw, out.privateKey.data(), &len) != 1 || len != 32)
        Fail("Ed25519: private key");
    out.publicKey = RawPublic(raw);
    return out;
}

// An Ed25519 public key follows from the private one; OpenSSL computes it when the raw key is
// loaded, so it only has to be read out.
std::array<std::uint8_t, 32> Ed25519PublicFromPrivate(ByteView privateKey) {
    auto key = Ed25519Private(privateKey);
    return RawPublic(key.pkey);
}

Bytes Ed25519Sign(ByteView privateKey, ByteView message) {
    auto key = Ed25519Private(privateKey);
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    // The digest is null because Ed25519 does its own hashing, which also means the whole message
    // must be given in one call.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.pkey) != 1)
        Fail("Ed25519 signing");
    Bytes sig(64);
    std::size_t len = sig.size();
    if (EVP_DigestSign(ctx.get(), sig.data(), &len, message.data(), message.size()) != 1)
        Fail("Ed25519 signing");
    sig.resize(len);
    return sig;
}

bool Ed25519Verify(ByteView publicKey, ByteView message, ByteView signature) {
    CheckSize(publicKey, 32, "public key");
    // A signature of the wrong length gives false like any other mismatch, while a public key of
    // the wrong length throws.
    if (signature.size() != 64) return false;
    EVP_PKEY* p = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size());
    if (!p) Fail("Ed25519: bad public key");
    RsaPublicKey::Key key(p);
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.pkey) != 1)
        Fail("Ed25519 verification");
    int rc = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size());
    ERR_clear_error();  // a mismatch queues an error that is not ours to report
    // EVP_DigestVerify can return 0 or a negative value on failure; both count as not verified.
    return rc == 1;
}

}  // namespace engine::crypto
