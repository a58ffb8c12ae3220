// The server-communication settings that come from the configuration file: the two game server base
// addresses and the server's public key. The defaults let a development build talk to the local dev server.
#pragma once

#include <string>

// The public half of the repository's development key pair (RSA, 512-bit modulus, exponent 65537), as the
// Base64 text of its DER SubjectPublicKeyInfo. Only the dev server holds the private half.
inline constexpr const char* kDevServerPublicKey =
    "MFwwDQYJKoZIhvcNAQEBBQADSwAwSAJBAJGT0psoKDlDXWCBBCI3q0/3HmoaTnomdIgC0BBm/"
    "DFn3PIERauZcvKecdzWcM65eQguLX9vsmF5"
    "iAAnkuSXp6sCAwEAAQ==";

struct NetSettings {
    // Plain HTTP, the dev server's usual port ("vok-devserver --port 8765").
    std::string testBaseUrl = "http://127.0.0.1:8765/vantigo";
    // HTTPS; the real address comes from the configuration (".invalid" never resolves, so nothing leaks).
    std::string productionBaseUrl = "https://production.invalid/vantigo";
    std::string serverPublicKey = kDevServerPublicKey;
    // A request that has not ended after this long fails as a connection error, so that a server that never
    // answers cannot hold the queue for ever. 0: no limit.
    double requestTimeoutSeconds = 60;
    double connectTimeoutSeconds = 15;
};
