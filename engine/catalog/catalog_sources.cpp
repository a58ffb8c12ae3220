/*
 * Loads the built-in catalog on a worker, then, when a remote load path is set, downloads the
 * remote catalog with its signature and checks them in a second job. Read and Remote pass one
 * shared CatalogSet from step to step, and done receives it by move at the end. Failures are kept
 * as text in the set, so done still gets whatever could be loaded. A remote catalog is parsed only
 * after its signature verifies, whether it was just downloaded or comes from the cache.
 */
#include "engine/catalog/catalog_sources.h"

#include <utility>

#include "engine/catalog/cache_files.h"
#include "engine/catalog/catalog_queue.h"
#include "engine/catalog/static_properties.h"
#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "engine/http/http_client.h"

namespace engine::catalog {

namespace fs = std::filesystem;

namespace {

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\n')) ++i;
    return s.substr(i);
}

// Throws CatalogError when the signature does not check.
CatalogFile VerifyRemote(const std::string& json, const std::string& sig, const std::string& publicKey,
                         const std::string& source) {
    if (publicKey.empty()) throw CatalogError(source + ": no public key is configured to check it with");
    crypto::Bytes key, signature;
    try {
        key = crypto::Base64Decode(Trim(publicKey));
        signature = crypto::Base64Decode(Trim(sig));
    } catch (const std::exception&) {
        throw CatalogError(source + ": the signature or the public key is not Base64");
    }
    bool ok = false;
    try {
        // The lengths are tested first, so Ed25519Verify sees only a 32-byte key and a 64-byte
        // signature; 88 Base64 characters with two of padding decode to 66 - 2 = 64 bytes.
        ok = key.size() == 32 && signature.size() == 64 &&
             crypto::Ed25519Verify(key, crypto::AsBytes(json), signature);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) throw CatalogError(source + ": fails its signature check");
    return ParseCatalog(json, source);
}

std::string Text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

}  // namespace

CatalogSources::CatalogSources(CatalogQueue& queue, http::HttpClient* http, const CatalogOptions& options)
    : queue_(queue), http_(http), o_(options) {}

void CatalogSources::Read(std::function<void(CatalogSet)> done) {
    auto set = std::make_shared<CatalogSet>();
    fs::path dir = o_.builtinDir;
    auto next = [this, set, done] {
        if (!set->error.empty()) log::Error("catalog: " + set->error);
        if (o_.remoteLoadPath.empty()) return done(std::move(*set));
        Remote(set, done);
    };
    queue_.Work(
        [this, dir, set, next] {
            // An empty folder is not an error: builtin stays unset and the remote step still
            // follows.
            if (!dir.empty()) {
                try {
                    auto bytes = ReadFile(dir / kCatalogFileName);
                    if (!bytes) throw CatalogError(std::string(kCatalogFileName) + ": cannot read");
                    set->builtin = ParseCatalog({reinterpret_cast<const char*>(bytes->data()), bytes->size()},
                                                "built-in catalog");
                } catch (const std::exception& e) {
                    set->error = e.what();
                }
            }
            // Posted, not called, because next may go on to Remote or done, which belong on the
            // main thread. The failure handler below already runs there and calls next directly.
            queue_.Post(next);
        },
        [set, next](const std::string& why) {
            set->error = "built-in catalog: " + why;
            next();
        });
}

void CatalogSources::Remote(std::shared_ptr<CatalogSet> set, std::function<void(CatalogSet)> done) {
    std::string base;
    try {
        base = ExpandStaticStrings(o_.remoteLoadPath);
    } catch (const std::exception& e) {
        set->error = e.what();
        return done(std::move(*set));
    }
    // File names are appended straight to the base, so "content" must become "content/" first.
    if (!base.empty() && base.back() != '/') base += '/';
    set->remoteBase = base;
    log::Info("catalog: remote content at " + base);
    if (!http_) {
        set->error = "remote catalog " + base + std::string(kCatalogFileName) + " could not be fetched";
        return done(std::move(*set));
    }
    struct Answers {
        std::optional<std::string> json, sig;
        std::string why;  // why one of them did not come
    };
    auto answers = std::make_shared<Answers>();
    // One count for each of the two requests: the first answer lowers it to 1 and returns, the
    // second to 0 and goes on. A failed request counts too, so the check runs once whatever the
    // outcome.
    auto pending = std::make_shared<int>(2);
    // Expires when this CatalogSources is destroyed. An answer arriving later then stops at the
    // first test in check, before o_ or queue_ is touched.
    std::weak_ptr<int> alive = life_;
    auto check = [this, set, done, answers, pending, alive] {
        if (alive.expired() || --*pending > 0) return;
        // Copied here on the main thread so that the worker job does not read the options.
        const std::string key = o_.publicKey;
        const fs::path cache = o_.cacheDir;
        const std::string source = "remote catalog " + set->remoteBase + std::string(kCatalogFileName);
        auto finish = [set, done] { done(std::move(*set)); };
        queue_.Work(
            [this, set, answers, key, cache, source, finish] {
                std::string error;
                if (answers->json && answers->sig) {
                    try {
                        set->remote = VerifyRemote(*answers->json, *answers->sig, key, source);
                        if (!cache.empty()) {
                            // set->remote is already filled, so an exception while caching is
                            // reported in error but the verified catalog stays in use. The cached
                            // pair is verified again when read, so a signature left beside a
                            // different catalog is refused.
                            WriteFileAtomic(cache / "remote" / kSignatureFileName, *answers->sig);
                            WriteFileAtomic(cache / "remote" / kCatalogFileName, *answers->json);
                        }
                    } catch (const std::exception& e) {
                        error = e.what();
                    }
                } else {
                    error = source + " could not be fetched: " + answers->why;
                }
                // The cache stands in for the missing catalog, but error still tells why the fresh
                // one was not used.
                if (!set->remote && !cache.empty()) {
                    // Offline, or a catalog that was refused: the last one that passed its check still holds.
                    auto cj = ReadFile(cache / "remote" / kCatalogFileName);
                    auto cs = ReadFile(cache / "remote" / kSignatureFileName);
                    if (cj && cs) {
                        try {
                            set->remote = VerifyRemote(Text(*cj), Text(*cs), key, "cached remote catalog");
                            log::Warning("catalog: using the cached remote catalog");
                        } catch (const std::exception& e) {
                            log::Error(std::string("catalog: ") + e.what());
                        }
                    }
                }
                set->error = error;
                queue_.Post(finish);
            },
            [set, finish](const std::string& why) {
                set->error = "remote catalog: " + why;
                finish();
            });
    };
    // Captures by reference because it is called only inside Remote; the response callback
    // outlives that call, so it captures by value.
    auto fetch = [&](std::string name, bool isCatalog) {
        http::Request r;
        r.url = base + name;
        r.timeout = o_.downloadTimeout;
        r.maxBodyBytes = isCatalog ? kMaxRemoteCatalogBytes : kMaxRemoteSignatureBytes;
        http_->Send(std::move(r), [answers, isCatalog, name, check](const http::Response& res) {
            if (res.result == http::Result::Success) {
                (isCatalog ? answers->json : answers->sig) = res.text;
            } else if (answers->why.empty()) {
                answers->why = name + ": " + (res.error.empty() ? http::ResultName(res.result) : res.error);
            }
            check();
        });
    };
    fetch(std::string(kCatalogFileName), true);
    fetch(std::string(kSignatureFileName), false);
}

}  // namespace engine::catalog
