#include "engine/crypto/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine::crypto;

namespace {

Bytes FromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

// The repository's development server key (public half), as the client is configured by default.
constexpr const char* kDevKey =
    "MFwwDQYJKoZIhvcNAQEBBQADSwAwSAJBAJGT0psoKDlDXWCBBCI3q0/3HmoaTnomdIgC0BBm/"
    "DFn3PIERauZcvKecdzWcM65eQguLX9vsmF5"
    "iAAnkuSXp6sCAwEAAQ==";

}  // namespace

TEST(Base64, KnownVectorsRoundTrip) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (auto& [plain, coded] : cases) {
        EXPECT_EQ(Base64Encode(AsBytes(plain)), coded);
        EXPECT_EQ(AsText(Base64Decode(coded)), plain) << coded;
    }
}

TEST(Base64, RejectsWhatIsNotStrictBase64) {
    for (const char* bad : {"Zg=", "Zg=a", "Z g=", "Zm9v!A==", "====", "Zm9v\n", "Zm-_"})
        EXPECT_THROW(Base64Decode(bad), CryptoError) << bad;
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(HexEncode(Sha256(AsBytes(""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HexEncode(Sha256(AsBytes("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Rsa, ParsesSubjectPublicKeyInfoAndRebuildsItFromModulusAndExponent) {
    Bytes der = Base64Decode(kDevKey);
    ASSERT_EQ(der.size(), 94u);
    auto key = RsaPublicKey::FromDer(der);
    EXPECT_EQ(key.Bits(), 512);
    EXPECT_EQ(key.Modulus().size(), 64u);
    EXPECT_NE(key.Modulus().front(), 0);  // no leading zero byte
    EXPECT_EQ(key.Exponent(), (Bytes{0x01, 0x00, 0x01}));
    EXPECT_EQ(key.MaxPkcs1Plaintext(), 53u);

    auto rebuilt = RsaPublicKey::FromModulusExponent(key.Modulus(), key.Exponent());
    EXPECT_EQ(rebuilt.ToDer(), der);
}

TEST(Rsa, RejectsKeysThatAreNotRsaSubjectPublicKeyInfo) {
    Bytes der = Base64Decode(kDevKey);
    Bytes truncated(der.begin(), der.end() - 1);
    Bytes trailing = der;
    trailing.push_back(0);
    // An Ed25519 SubjectPublicKeyInfo: well-formed, but not RSA.
    Bytes ed =
        FromHex("302a300506032b6570032100d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    for (const Bytes& bad : {truncated, trailing, ed, Bytes{}, Bytes{1, 2, 3}})
        EXPECT_THROW(RsaPublicKey::FromDer(bad), CryptoError);
    EXPECT_THROW(RsaPublicKey::FromModulusExponent({}, Bytes{1, 0, 1}), CryptoError);
}

TEST(Rsa, Pkcs1v15EncryptsUpTo53BytesRandomlyAndDecrypts) {
    auto priv = RsaPrivateKey::Generate(512);
    auto pub = RsaPublicKey::FromDer(priv.PublicKey().ToDer());
    std::string text(53, 'x');
    Bytes a = pub.EncryptPkcs1v15(AsBytes(text));
    Bytes b = pub.EncryptPkcs1v15(AsBytes(text));
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_EQ(AsText(priv.DecryptPkcs1v15(a)), text);
    EXPECT_EQ(AsText(priv.DecryptPkcs1v15(b)), text);

    try {
        pub.EncryptPkcs1v15(AsBytes(std::string(54, 'x')));
        FAIL() << "54 bytes must not fit a 512-bit key";
    } catch (const CryptoError& e) {
        EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
    }

    Bytes wrong = a;
    wrong[10] ^= 1;
    EXPECT_THROW(priv.DecryptPkcs1v15(wrong), CryptoError);
    // The private key survives a PEM round trip.
    EXPECT_EQ(AsText(RsaPrivateKey::FromPem(priv.ToPem()).DecryptPkcs1v15(a)), text);
    EXPECT_THROW(RsaPrivateKey::FromPem("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
                 CryptoError);
}

TEST(Ed25519, VerifiesTheRfc8032VectorAndRejectsTampering) {
    Bytes seed = FromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
    Bytes pub = FromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    Bytes sig = FromHex(
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25b"
        "f5f0595bbe"
        "24655141438e7a100b");
    auto derived = Ed25519PublicFromPrivate(seed);
    EXPECT_EQ(Bytes(derived.begin(), derived.end()), pub);
    EXPECT_EQ(Ed25519Sign(seed, {}), sig);
    EXPECT_TRUE(Ed25519Verify(pub, {}, sig));

    Bytes flipped = sig;
    flipped[0] ^= 0x80;
    EXPECT_FALSE(Ed25519Verify(pub, {}, flipped));
    EXPECT_FALSE(Ed25519Verify(pub, AsBytes("x"), sig));
    EXPECT_FALSE(Ed25519Verify(pub, {}, Bytes(sig.begin(), sig.end() - 1)));
    EXPECT_THROW(Ed25519Verify(Bytes(31, 0), {}, sig), CryptoError);
}

TEST(Ed25519, GeneratedPairsSignAndVerify) {
    auto pair = Ed25519Generate();
    auto msg = AsBytes("catalog bytes");
    Bytes sig = Ed25519Sign(pair.privateKey, msg);
    EXPECT_TRUE(Ed25519Verify(pair.publicKey, msg, sig));
    EXPECT_FALSE(Ed25519Verify(Ed25519Generate().publicKey, msg, sig));
}
