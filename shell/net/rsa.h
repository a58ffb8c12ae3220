// RSA: encryption of short texts with the game server's public key, for request signs. The key is a
// setting (Base64 DER SubjectPublicKeyInfo); it is parsed anew on every call, through the XML key-value
// form "<RSAKeyValue><Modulus>…</Modulus><Exponent>…</Exponent></RSAKeyValue>".
#pragma once

#include <string>

class RSA {
public:
    // The Base64 ciphertext (RSAES-PKCS1-v1_5, random padding) of `data`'s UTF-8 bytes. Logs the text and the
    // result. Throws for a key that does not parse and for a text longer than the key takes (53 bytes).
    static std::string Encrypt(const std::string& data);

    // The server public key that Encrypt uses; the development key until the configuration sets another.
    static void SetServerPublicKey(std::string base64Der);
    static const std::string& ServerPublicKey();

private:
    friend struct RSATestAccess;
    // Base64 DER public key to the XML key-value text.
    static std::string RSAPublicKey(const std::string& publicKey);
    static std::string RSAEncrypt(const std::string& xmlPublicKey, const std::string& content);
};
