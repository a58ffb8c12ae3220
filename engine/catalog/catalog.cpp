#include "engine/catalog/catalog.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/catalog/asset_types.h"
#include "engine/catalog/bundle.h"
#include "engine/catalog/object_tree.h"
#include "engine/catalog/registry_components.h"
#include "engine/catalog/static_properties.h"
#include "engine/catalog/worker_pool.h"
#include "engine/core/engine.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "engine/http/http_client.h"

namespace engine::catalog {

namespace fs = std::filesystem;

std::vector<std::string> ResourceLocator::Locate(const std::string& key) const {
    if (addresses_.count(key)) return {key};
    auto it = labels_.find(key);
    return it == labels_.end() ? std::vector<std::string>{} : it->second;
}

namespace {

std::optional<Bytes> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return out;
}

void WriteFileAtomic(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) throw CatalogError("cannot write " + tmp.string());
    }
    fs::rename(tmp, p);
}

// Empty when the file has the catalog's size and hash, else why not.
std::string CheckFile(const fs::path& file, const BundleInfo& info) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec) return "missing";
    if (size != info.size)
        return "size " + std::to_string(size) + " instead of " + std::to_string(info.size) + " bytes";
    auto bytes = ReadFile(file);
    if (!bytes) return "unreadable";
    if (crypto::HexEncode(crypto::Sha256(*bytes)) != info.sha256) return "fails its SHA-256 check";
    return {};
}

void RemoveQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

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
        ok = key.size() == 32 && signature.size() == 64 &&
             crypto::Ed25519Verify(key, crypto::AsBytes(json), signature);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) throw CatalogError(source + ": fails its signature check");
    return ParseCatalog(json, source);
}

}  // namespace

struct AssetCatalog::Impl {
    struct AssetSlot {
        AssetInfo info;
        std::string bundleKey;  // "" for built-in primitives
        enum State { Idle, Loading, Ready, Failed } state = Idle;
        std::shared_ptr<Object> object;
        int refs = 0;
        std::vector<std::string> heldDeps;
        std::vector<std::function<void(bool)>> waiters;
        std::string error;
    };
    struct BundleHolder {
        std::mutex mu;
        std::unique_ptr<Bundle> bundle;
    };
    struct BundleSlot {
        BundleInfo info;
        bool remote = false;
        std::string url;
        fs::path file;
        enum State { Idle, Fetching, Ready, Failed } state = Idle;
        std::vector<std::function<void(bool)>> waiters;
        std::shared_ptr<BundleHolder> holder = std::make_shared<BundleHolder>();
    };

    AssetCatalog& self;
    CatalogOptions& o;
    const ComponentTypes& types;

    std::mutex qmu;
    std::condition_variable qcv;
    std::vector<std::function<void()>> posted;

    std::shared_ptr<detail::OpState> initOp;
    bool initDone = false;
    std::vector<std::function<void()>> initWaiters;
    ResourceLocator locator;
    std::map<std::string, AssetSlot> assets;
    std::map<std::string, BundleSlot> bundles;
    std::map<std::string, std::vector<std::string>> reads;  // bundle key -> addresses ready to read
    std::map<std::uint64_t, std::weak_ptr<detail::OpState>> instances;
    std::map<std::uint64_t, std::vector<std::string>> holdings;  // operation id -> addresses it holds
    std::uint64_t nextOp = 1;
    std::shared_ptr<int> life = std::make_shared<int>(0);

    std::unique_ptr<http::HttpClient> ownHttp;
    http::HttpClient* http = nullptr;
    // Last: destroyed first, so that no worker runs while the rest goes away.
    std::unique_ptr<WorkerPool> pool;

    Impl(AssetCatalog& s, CatalogOptions& opt)
        : self(s), o(opt), types(opt.components ? *opt.components : DefaultComponentTypes()) {
        if (o.http) {
            http = o.http;
        } else if (!o.remoteLoadPath.empty()) {
            ownHttp = std::make_unique<http::HttpClient>();
            http = ownHttp.get();
        }
        pool = std::make_unique<WorkerPool>(o.workers);
    }

    // --- queue ------------------------------------------------------------------------------------
    void Post(std::function<void()> fn) {
        {
            std::lock_guard lock(qmu);
            posted.push_back(std::move(fn));
        }
        qcv.notify_all();
    }
    void Work(std::function<void()> fn, int priority = 0) { pool->Submit(std::move(fn), priority); }

    // --- operations -------------------------------------------------------------------------------
    std::shared_ptr<detail::OpState> NewOp(std::string what) {
        auto s = std::make_shared<detail::OpState>();
        s->id = nextOp++;
        s->what = std::move(what);
        return s;
    }

    void FinishQuietly(const std::shared_ptr<detail::OpState>& op, bool ok, const std::string& error) {
        Finish(op, ok, error, false);
    }
    void Finish(const std::shared_ptr<detail::OpState>& op, bool ok, const std::string& error = {},
                bool logIt = true) {
        if (op->done) return;
        op->done = true;
        op->progress = 1;
        op->status = ok ? AsyncStatus::Succeeded : AsyncStatus::Failed;
        op->error = error;
        if (!ok && logIt) log::Error("catalog: " + op->what + " failed: " + error);
        if (op->released) {
            if (auto fn = std::move(op->onRelease)) fn();
            op->onRelease = nullptr;
            return;
        }
        auto callbacks = std::move(op->callbacks);
        op->callbacks.clear();
        AsyncOperationHandle h(op);
        for (auto& cb : callbacks)
            if (!op->released) Guarded("catalog completion (" + op->what + ")", [&] { cb(h); });
    }

    // Runs `fn` on the main thread once the catalogs are read, never inside the calling operation.
    void WhenInit(std::function<void()> fn) {
        if (!initOp) StartInit();
        if (initDone)
            Post(std::move(fn));
        else
            initWaiters.push_back(std::move(fn));
    }

    // --- initialisation ---------------------------------------------------------------------------
    void StartInit() {
        initOp = NewOp("initialise");
        std::weak_ptr<int> alive = life;
        fs::path dir = o.builtinDir;
        Work([this, dir, alive] {
            std::optional<CatalogFile> builtin;
            std::string error;
            if (!dir.empty()) {
                try {
                    auto bytes = ReadFile(dir / kCatalogFileName);
                    if (!bytes)
                        throw CatalogError((dir / kCatalogFileName).filename().string() + ": cannot read");
                    builtin = ParseCatalog({reinterpret_cast<const char*>(bytes->data()), bytes->size()},
                                           "built-in catalog");
                } catch (const std::exception& e) {
                    error = e.what();
                }
            }
            Post([this, builtin = std::move(builtin), error] { OnBuiltin(builtin, error); });
        });
    }

    void OnBuiltin(const std::optional<CatalogFile>& builtin, const std::string& error) {
        if (!error.empty()) log::Error("catalog: " + error);
        if (o.remoteLoadPath.empty()) return Ready(builtin, std::nullopt, {}, error);
        std::string base;
        try {
            base = ExpandStaticStrings(o.remoteLoadPath);
        } catch (const std::exception& e) {
            return Ready(builtin, std::nullopt, {}, e.what());
        }
        if (!base.empty() && base.back() != '/') base += '/';
        log::Info("catalog: remote content at " + base);
        auto answers = std::make_shared<std::pair<std::optional<std::string>, std::optional<std::string>>>();
        auto pending = std::make_shared<int>(2);
        std::weak_ptr<int> alive = life;
        auto done = [this, builtin, base, answers, pending, alive] {
            if (alive.expired() || --*pending > 0) return;
            auto json = answers->first;
            auto sig = answers->second;
            std::string key = o.publicKey;
            fs::path cache = o.cacheDir;
            Work([this, builtin, base, json, sig, key, cache] {
                std::optional<CatalogFile> remote;
                std::string error;
                if (json && sig) {
                    try {
                        remote = VerifyRemote(*json, *sig, key,
                                              "remote catalog " + base + std::string(kCatalogFileName));
                        if (!cache.empty()) {
                            WriteFileAtomic(cache / "remote" / kSignatureFileName, *sig);
                            WriteFileAtomic(cache / "remote" / kCatalogFileName, *json);
                        }
                    } catch (const std::exception& e) {
                        error = e.what();
                    }
                } else {
                    error =
                        "remote catalog " + base + std::string(kCatalogFileName) + " could not be fetched";
                }
                if (!remote && !cache.empty()) {
                    // Offline, or a catalog that was refused: the last one that passed its check still holds.
                    auto cj = ReadFile(cache / "remote" / kCatalogFileName);
                    auto cs = ReadFile(cache / "remote" / kSignatureFileName);
                    if (cj && cs) {
                        try {
                            remote = VerifyRemote(std::string(cj->begin(), cj->end()),
                                                  std::string(cs->begin(), cs->end()), key,
                                                  "cached remote catalog");
                            log::Warning("catalog: using the cached remote catalog");
                        } catch (const std::exception& e) {
                            log::Error(std::string("catalog: ") + e.what());
                        }
                    }
                }
                Post([this, builtin, remote, base, error] { Ready(builtin, remote, base, error); });
            });
        };
        auto fetch = [&](std::string url, bool first) {
            http::Request r;
            r.url = std::move(url);
            r.timeout = o.downloadTimeout;
            http->Send(std::move(r), [answers, first, done](const http::Response& res) {
                if (res.result == http::Result::Success)
                    (first ? answers->first : answers->second) = res.text;
                done();
            });
        };
        fetch(base + std::string(kCatalogFileName), true);
        fetch(base + std::string(kSignatureFileName), false);
    }

    void Ready(const std::optional<CatalogFile>& builtin, const std::optional<CatalogFile>& remote,
               const std::string& remoteBase, const std::string& error) {
        auto addBundles = [&](const CatalogFile& c, bool isRemote) {
            for (auto& b : c.bundles) {
                BundleSlot slot;
                slot.info = b;
                slot.remote = isRemote;
                if (isRemote) {
                    slot.url = remoteBase + b.name;
                    slot.file = o.cacheDir / "bundles" / (b.sha256 + ".bundle");
                } else {
                    slot.file = o.builtinDir / b.name;
                }
                bundles[(isRemote ? "r:" : "b:") + b.name] = std::move(slot);
            }
        };
        std::vector<std::string> order;
        auto addAssets = [&](const CatalogFile& c, bool isRemote) {
            for (auto& a : c.assets) {
                if (!assets.count(a.address)) order.push_back(a.address);
                AssetSlot slot;
                slot.info = a;
                if (!a.bundle.empty()) slot.bundleKey = (isRemote ? "r:" : "b:") + a.bundle;
                assets[a.address] = std::move(slot);  // remote content replaces built-in content
            }
        };
        if (builtin) addBundles(*builtin, false), addAssets(*builtin, false);
        if (remote) addBundles(*remote, true), addAssets(*remote, true);
        if (remote && o.cacheDir.empty())
            log::Warning("catalog: no cache folder; remote bundles cannot be kept");
        std::set<std::string> seen;
        for (auto& addr : order) {
            locator.addresses_.insert(addr);
            locator.keys_.push_back(addr);
            seen.insert(addr);
        }
        for (auto& addr : order)
            for (auto& l : assets[addr].info.labels) {
                locator.labels_[l].push_back(addr);
                if (seen.insert(l).second) locator.keys_.push_back(l);
            }
        const bool ok = error.empty() && (builtin || remote);
        std::string why = error.empty() ? "no catalog" : error;
        // Nothing is loaded before the leftovers are gone: the sweep would take a download's file
        // from under it.
        CleanPartials([this, ok, why] {
            initDone = true;
            Finish(initOp, ok, why);
            auto waiters = std::move(initWaiters);
            initWaiters.clear();
            for (auto& w : waiters) Guarded("catalog", w);
        });
    }

    // Leftovers of downloads cut short by an earlier run are never usable, so they go; `then` runs
    // on the main thread once they have.
    void CleanPartials(std::function<void()> then) {
        if (o.cacheDir.empty()) return then();
        fs::path dir = o.cacheDir / "bundles";
        Work([this, dir, then = std::move(then)]() mutable {
            std::error_code ec;
            for (auto& e : fs::directory_iterator(dir, ec)) {
                auto ext = e.path().extension().string();
                if (ext == ".download" || ext == ".part") RemoveQuietly(e.path());
            }
            Post(std::move(then));
        });
    }

    // --- bundles ----------------------------------------------------------------------------------
    void EnsureBundle(const std::string& key, std::function<void(bool)> done) {
        auto& b = bundles.at(key);
        if (b.state == BundleSlot::Ready) return done(true);
        b.waiters.push_back(std::move(done));
        if (b.state == BundleSlot::Fetching) return;
        b.state = BundleSlot::Fetching;
        BundleInfo info = b.info;
        fs::path file = b.file;
        bool remote = b.remote;
        Work([this, key, info, file, remote] {
            std::string why = CheckFile(file, info);
            if (why.empty()) return Post([this, key] { BundleDone(key, true); });
            if (!remote) {
                log::Error("catalog: bundle " + info.name + " " + why + "; not used");
                return Post([this, key] { BundleDone(key, false); });
            }
            // A cached copy that no longer matches is never used; fetch it again.
            if (why != "missing") {
                log::Warning("catalog: cached bundle " + info.name + " " + why + "; downloading it again");
                RemoveQuietly(file);
            }
            Post([this, key] { Download(key); });
        });
    }

    void Download(const std::string& key) {
        auto& b = bundles.at(key);
        if (!http) return BundleDone(key, false);
        fs::create_directories(b.file.parent_path());
        fs::path temp = b.file;
        temp += ".download";
        RemoveQuietly(temp);
        http::Request r;
        r.url = b.url;
        r.download = http::Download::File;
        r.file = temp;
        r.timeout = o.downloadTimeout;
        std::weak_ptr<int> alive = life;
        http->Send(std::move(r), [this, key, temp, alive](const http::Response& res) {
            if (alive.expired()) return;
            auto& b = bundles.at(key);
            if (res.result != http::Result::Success) {
                fs::path part = temp;
                part += ".part";
                RemoveQuietly(temp);
                RemoveQuietly(part);
                log::Error("catalog: download of bundle " + b.info.name + " from " + b.url + " failed: " +
                           (res.error.empty() ? "status " + std::to_string(res.status) : res.error));
                return BundleDone(key, false);
            }
            BundleInfo info = b.info;
            fs::path file = b.file;
            Work([this, key, temp, info, file] {
                std::string why = CheckFile(temp, info);
                bool ok = why.empty();
                if (ok) {
                    std::error_code ec;
                    fs::rename(temp, file, ec);  // the one step that makes it look complete
                    if (ec) {
                        ok = false;
                        log::Error("catalog: cannot move bundle " + info.name +
                                   " into the cache: " + ec.message());
                    }
                } else {
                    log::Error("catalog: downloaded bundle " + info.name + " " + why + "; not used");
                }
                if (!ok) RemoveQuietly(temp);
                Post([this, key, ok] { BundleDone(key, ok); });
            });
        });
    }

    void BundleDone(const std::string& key, bool ok) {
        auto& b = bundles.at(key);
        b.state = ok ? BundleSlot::Ready : BundleSlot::Failed;
        auto waiters = std::move(b.waiters);
        b.waiters.clear();
        for (auto& w : waiters) w(ok);
    }

    // --- assets -----------------------------------------------------------------------------------
    std::shared_ptr<Object> Loaded(std::string_view address) const {
        auto it = assets.find(std::string(address));
        return it != assets.end() && it->second.state == AssetSlot::Ready ? it->second.object : nullptr;
    }
    ObjectTree::AssetLookup Lookup() {
        return [this](std::string_view a) { return Loaded(a); };
    }

    void LoadSlot(const std::string& address, std::function<void(bool)> done, int depth = 0) {
        auto it = assets.find(address);
        if (it == assets.end()) return done(false);
        auto& slot = it->second;
        if (slot.state == AssetSlot::Ready) return done(true);
        slot.waiters.push_back(std::move(done));
        if (slot.state == AssetSlot::Loading) return;
        if (depth > 64) return FailSlot(address, "dependencies nested too deeply (a cycle?)");
        slot.state = AssetSlot::Loading;
        slot.error.clear();
        auto pending = std::make_shared<int>(1 + static_cast<int>(slot.info.deps.size()));
        auto failed = std::make_shared<std::string>();
        auto step = [this, address, pending, failed] {
            if (--*pending > 0) return;
            if (!failed->empty()) return FailSlot(address, *failed);
            reads[assets.at(address).bundleKey].push_back(address);
        };
        for (auto& d : slot.info.deps) {
            LoadSlot(
                d,
                [this, address, d, step, failed](bool ok) {
                    if (ok) {
                        ++assets.at(d).refs;
                        assets.at(address).heldDeps.push_back(d);
                    } else if (failed->empty()) {
                        *failed = "its dependency " + d + " did not load";
                    }
                    step();
                },
                depth + 1);
        }
        if (slot.bundleKey.empty()) return step();
        EnsureBundle(slot.bundleKey, [address, step, failed, this](bool ok) {
            if (!ok && failed->empty())
                *failed =
                    "bundle " + bundles.at(assets.at(address).bundleKey).info.name + " is not available";
            step();
        });
    }

    void FailSlot(const std::string& address, const std::string& error) {
        auto& slot = assets.at(address);
        slot.state = AssetSlot::Failed;
        slot.error = error;
        log::Error("catalog: asset " + address + ": " + error);
        for (auto& d : slot.heldDeps) --assets.at(d).refs;
        slot.heldDeps.clear();
        auto waiters = std::move(slot.waiters);
        slot.waiters.clear();
        for (auto& w : waiters) w(false);
    }

    struct Decoded {
        std::string address;
        AssetFinish finish;
        std::string error;
    };

    // One job per bundle: the entries the frame asked for, read and decoded together.
    void FlushReads() {
        if (reads.empty()) return;
        auto batch = std::move(reads);
        reads.clear();
        for (auto& [key, addresses] : batch) {
            std::vector<AssetInfo> infos;
            for (auto& a : addresses) infos.push_back(assets.at(a).info);
            std::shared_ptr<BundleHolder> holder;
            fs::path file;
            if (!key.empty()) {
                holder = bundles.at(key).holder;
                file = bundles.at(key).file;
            }
            Work([this, infos = std::move(infos), holder, file] {
                std::vector<Decoded> out;
                for (auto& info : infos) {
                    Decoded d{info.address, {}, {}};
                    try {
                        Bytes bytes;
                        if (holder) {
                            std::lock_guard lock(holder->mu);
                            if (!holder->bundle) holder->bundle = Bundle::Open(file);
                            auto b = holder->bundle->Read(info.entry);
                            if (!b)
                                throw CatalogError("bundle " + info.bundle + " has no entry " + info.entry);
                            bytes = std::move(*b);
                        }
                        auto decoder = FindAssetType(info.type);
                        if (!decoder) throw CatalogError("no decoder for asset type \"" + info.type + "\"");
                        d.finish = decoder(info, std::move(bytes));
                    } catch (const std::exception& e) {
                        d.error = e.what();
                    }
                    out.push_back(std::move(d));
                }
                Post([this, out = std::move(out)]() mutable {
                    for (auto& d : out) FinishSlot(d);
                });
            });
        }
    }

    void FinishSlot(Decoded& d) {
        auto& slot = assets.at(d.address);
        if (d.error.empty()) {
            try {
                slot.object = d.finish(Lookup());
                if (!slot.object) d.error = "the decoder gave nothing";
            } catch (const std::exception& e) {
                d.error = e.what();
            }
        }
        if (!d.error.empty()) return FailSlot(d.address, d.error);
        slot.state = AssetSlot::Ready;
        auto waiters = std::move(slot.waiters);
        slot.waiters.clear();
        for (auto& w : waiters) w(true);
    }

    // Holds one reference on the asset for `op`; the references go when the operation is released.
    void Hold(const std::shared_ptr<detail::OpState>& op, const std::string& address) {
        ++assets.at(address).refs;
        auto& list = holdings[op->id];
        list.push_back(address);
        if (list.size() > 1) return;
        auto prev = std::move(op->onRelease);
        op->onRelease = [this, id = op->id, prev = std::move(prev), alive = std::weak_ptr<int>(life)] {
            if (prev) prev();
            if (alive.expired()) return;
            auto it = holdings.find(id);
            if (it == holdings.end()) return;
            for (auto& a : it->second)
                if (auto s = assets.find(a); s != assets.end() && s->second.refs > 0) --s->second.refs;
            holdings.erase(it);
        };
    }

    std::vector<std::string> Merge(const std::vector<std::string>& keys, MergeMode mode) const {
        std::vector<std::string> out;
        std::set<std::string> in;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto found = locator.Locate(keys[i]);
            if (mode == MergeMode::Intersection && i > 0) {
                std::set<std::string> next(found.begin(), found.end());
                std::erase_if(out, [&](const std::string& a) { return !next.count(a); });
                continue;
            }
            for (auto& a : found)
                if (in.insert(a).second) out.push_back(a);
            if (mode == MergeMode::UseFirst) break;
        }
        return out;
    }

    // The remote bundles the addresses need, dependencies included.
    std::vector<std::string> RemoteBundles(const std::vector<std::string>& addresses) const {
        std::vector<std::string> out;
        std::set<std::string> seenA, seenB;
        std::vector<std::string> todo(addresses.begin(), addresses.end());
        while (!todo.empty()) {
            auto a = todo.back();
            todo.pop_back();
            if (!seenA.insert(a).second) continue;
            auto it = assets.find(a);
            if (it == assets.end()) continue;
            auto& key = it->second.bundleKey;
            if (!key.empty() && bundles.at(key).remote && seenB.insert(key).second) out.push_back(key);
            for (auto& d : it->second.info.deps) todo.push_back(d);
        }
        return out;
    }

    void Drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(qmu);
            batch.swap(posted);
        }
        for (auto& fn : batch) Guarded("catalog", fn);
        FlushReads();
    }
};

AssetCatalog::AssetCatalog(CatalogOptions options) : options_(std::move(options)) {
    impl_ = std::make_unique<Impl>(*this, options_);
    if (Engine* e = Engine::Current()) e->AddSubsystem(this);
}

AssetCatalog::~AssetCatalog() {
    if (Engine* e = Engine::Current()) e->RemoveSubsystem(this);
    impl_.reset();
}

AssetCatalog* AssetCatalog::Current() {
    return SingleInstance<AssetCatalog>::Current();
}

AsyncOperationHandle AssetCatalog::InitializeAsync() {
    // A handle of its own per call, so that a caller releasing it leaves the others theirs.
    auto op = impl_->NewOp("initialise");
    impl_->WhenInit([this, op] {
        auto& init = *impl_->initOp;
        impl_->FinishQuietly(op, init.status == AsyncStatus::Succeeded, init.error);
    });
    return AsyncOperationHandle(op);
}

const ResourceLocator* AssetCatalog::locator() const {
    return impl_->initDone ? &impl_->locator : nullptr;
}

AsyncOperationHandle AssetCatalog::LoadAssetAsync(const std::string& key) {
    auto op = impl_->NewOp("load " + key);
    impl_->WhenInit([this, op, key] {
        auto found = impl_->locator.Locate(key);
        if (found.empty())
            return impl_->Finish(op, false, "no asset has the address or label \"" + key + "\"");
        std::string address = found.front();
        impl_->LoadSlot(address, [this, op, address](bool ok) {
            if (!ok) return impl_->Finish(op, false, impl_->assets.at(address).error);
            impl_->Hold(op, address);
            op->result = Ref<Object>(impl_->assets.at(address).object.get());
            impl_->Finish(op, true);
        });
    });
    return AsyncOperationHandle(op);
}

AsyncOperationHandle AssetCatalog::LoadAssetsAsync(const std::vector<std::string>& keys,
                                                   std::function<void(Object*)> perAsset, MergeMode mode) {
    std::string what = "load";
    for (auto& k : keys) what += " " + k;
    auto op = impl_->NewOp(what);
    impl_->WhenInit([this, op, keys, perAsset, mode] {
        auto addresses = impl_->Merge(keys, mode);
        if (addresses.empty()) return impl_->Finish(op, false, "no asset matches the keys");
        auto pending = std::make_shared<std::size_t>(addresses.size());
        auto failed = std::make_shared<std::string>();
        for (auto& address : addresses) {
            impl_->LoadSlot(address, [this, op, address, pending, failed, perAsset](bool ok) {
                if (ok) {
                    impl_->Hold(op, address);
                    Object* obj = impl_->assets.at(address).object.get();
                    op->results.emplace_back(obj);
                    if (perAsset && !op->released)
                        Guarded("catalog per-asset callback (" + op->what + ")", [&] { perAsset(obj); });
                } else if (failed->empty()) {
                    *failed = address + ": " + impl_->assets.at(address).error;
                }
                op->progress = 1.f - static_cast<float>(*pending - 1) /
                                         static_cast<float>(op->results.size() + *pending);
                if (--*pending == 0) impl_->Finish(op, failed->empty(), *failed);
            });
        }
    });
    return AsyncOperationHandle(op);
}

AsyncOperationHandle AssetCatalog::LoadSceneAsync(const std::string& key, LoadSceneMode mode,
                                                  bool activateOnLoad, int priority) {
    (void)priority;  // every read of a frame is batched per bundle; see FlushReads
    auto op = impl_->NewOp("load scene " + key);
    impl_->WhenInit([this, op, key, mode, activateOnLoad] {
        auto found = impl_->locator.Locate(key);
        if (found.empty()) return impl_->Finish(op, false, "no scene has the address \"" + key + "\"");
        std::string address = found.front();
        if (impl_->assets.at(address).info.type != "scene")
            return impl_->Finish(op, false, address + " is not a scene");
        impl_->LoadSlot(address, [this, op, address, mode, activateOnLoad](bool ok) {
            if (!ok) return impl_->Finish(op, false, impl_->assets.at(address).error);
            impl_->Hold(op, address);
            auto asset = std::static_pointer_cast<ObjectTreeAsset>(impl_->assets.at(address).object);
            try {
                asset->tree().Check(impl_->types, impl_->Lookup());
            } catch (const std::exception& e) {
                return impl_->Finish(op, false, e.what());
            }
            // The operation keeps this (op->activate) and the release below (op->onRelease) itself, so
            // they name it weakly: a handle dropped without a release must not keep itself alive.
            std::weak_ptr<detail::OpState> weakOp = op;
            auto activate = [this, weakOp, asset, mode]() -> std::string {
                auto op = weakOp.lock();
                if (!op) return "the operation is gone";
                Engine* engine = Engine::Current();
                if (!engine) return "no engine";
                Scene* made = nullptr;
                try {
                    engine->LoadScene(asset->tree().name(), mode, [&](Scene& s) {
                        made = &s;
                        asset->tree().Build(&s, nullptr, impl_->types, impl_->Lookup());
                    });
                } catch (const std::exception& e) {
                    if (made) engine->UnloadScene(made);
                    return e.what();
                }
                op->scene = made;
                op->sceneHandle = made->handle();
                auto prev = std::move(op->onRelease);
                op->onRelease = [weakOp, prev] {
                    if (prev) prev();
                    auto op = weakOp.lock();
                    if (!op) return;
                    AsyncOperationHandle h(op);
                    h.state()->released = false;  // read the scene through the usual check
                    Scene* s = h.SceneResult();
                    h.state()->released = true;
                    if (s && Engine::Current()) Engine::Current()->UnloadScene(s);
                };
                return {};
            };
            if (!activateOnLoad) {
                op->activate = [activate] {
                    std::string error = activate();
                    if (!error.empty()) log::Error("catalog: scene activation failed: " + error);
                };
                return impl_->Finish(op, true);
            }
            std::string error = activate();
            impl_->Finish(op, error.empty(), error);
        });
    });
    return AsyncOperationHandle(op);
}

AsyncOperationHandle AssetCatalog::InstantiateAsync(const std::string& key, const Vector3& position,
                                                    const Quaternion& rotation, Transform* parent,
                                                    bool trackHandle) {
    auto op = impl_->NewOp("instantiate " + key);
    Ref<Transform> parentRef(parent);
    bool hadParent = parent != nullptr;
    impl_->WhenInit([this, op, key, position, rotation, parentRef, hadParent, trackHandle] {
        auto found = impl_->locator.Locate(key);
        if (found.empty()) return impl_->Finish(op, false, "no prefab has the address \"" + key + "\"");
        std::string address = found.front();
        if (impl_->assets.at(address).info.type != "prefab")
            return impl_->Finish(op, false, address + " is not a prefab");
        impl_->LoadSlot(address, [=, this](bool ok) {
            if (!ok) return impl_->Finish(op, false, impl_->assets.at(address).error);
            if (hadParent && !parentRef)
                return impl_->Finish(op, false, "the parent was destroyed meanwhile");
            impl_->Hold(op, address);
            auto asset = std::static_pointer_cast<ObjectTreeAsset>(impl_->assets.at(address).object);
            GameObject* go = nullptr;
            try {
                auto roots = asset->tree().Build(nullptr, parentRef.Get(), impl_->types, impl_->Lookup(),
                                                 [&](const std::vector<GameObject*>& r) {
                                                     r[0]->transform()->SetPosition(position);
                                                     r[0]->transform()->SetRotation(rotation);
                                                 });
                go = roots.at(0);
            } catch (const std::exception& e) {
                return impl_->Finish(op, false, e.what());
            }
            Ref<GameObject> instance(go);
            std::uint64_t id = go->InstanceId();
            if (trackHandle) impl_->instances[id] = op;
            op->result = Ref<Object>(go);
            auto prev = std::move(op->onRelease);
            op->onRelease = [this, prev, instance, id, alive = std::weak_ptr<int>(impl_->life)] {
                if (!alive.expired()) impl_->instances.erase(id);
                if (GameObject* g = instance.Get(); g && Engine::Current()) Engine::Current()->Destroy(g);
                if (prev) prev();
            };
            impl_->Finish(op, true);
        });
    });
    return AsyncOperationHandle(op);
}

bool AssetCatalog::ReleaseInstance(const AsyncOperationHandle& handle) {
    if (!handle.IsValid()) return false;
    handle.Release();
    return true;
}

bool AssetCatalog::ReleaseInstance(GameObject* instance) {
    if (!instance) return false;
    auto it = impl_->instances.find(instance->InstanceId());
    if (it == impl_->instances.end()) return false;
    auto op = it->second.lock();
    if (!op || op->released) {
        impl_->instances.erase(it);
        return false;
    }
    // The instance goes whatever else still holds the handle.
    op->refs = 1;
    AsyncOperationHandle(op).Release();
    return true;
}

AsyncOperationHandle AssetCatalog::GetDownloadSizeAsync(const std::vector<std::string>& keys) {
    auto op = impl_->NewOp("download size");
    impl_->WhenInit([this, op, keys] {
        auto needed = impl_->RemoteBundles(impl_->Merge(keys, MergeMode::Union));
        std::vector<std::pair<fs::path, std::uint64_t>> files;
        for (auto& k : needed) {
            auto& b = impl_->bundles.at(k);
            if (b.state != Impl::BundleSlot::Ready) files.emplace_back(b.file, b.info.size);
        }
        impl_->Work([this, op, files] {
            std::int64_t total = 0;
            for (auto& [file, size] : files) {
                std::error_code ec;
                if (!fs::exists(file, ec)) total += static_cast<std::int64_t>(size);
            }
            impl_->Post([this, op, total] {
                op->size = total;
                impl_->Finish(op, true);
            });
        });
    });
    return AsyncOperationHandle(op);
}

AsyncOperationHandle AssetCatalog::DownloadDependenciesAsync(const std::vector<std::string>& keys,
                                                             MergeMode mode, bool autoReleaseHandle) {
    auto op = impl_->NewOp("download dependencies");
    impl_->WhenInit([this, op, keys, mode, autoReleaseHandle] {
        auto needed = impl_->RemoteBundles(impl_->Merge(keys, mode));
        auto finish = [this, op, autoReleaseHandle](bool ok, const std::string& error) {
            impl_->Finish(op, ok, error);
            if (autoReleaseHandle) AsyncOperationHandle(op).Release();
        };
        if (needed.empty()) return finish(true, {});
        auto pending = std::make_shared<std::size_t>(needed.size());
        auto failed = std::make_shared<std::vector<std::string>>();
        std::size_t total = needed.size();
        for (auto& k : needed) {
            impl_->EnsureBundle(k, [this, op, k, pending, failed, total, finish](bool ok) {
                if (!ok) failed->push_back(impl_->bundles.at(k).info.name);
                op->progress = static_cast<float>(total - *pending + 1) / static_cast<float>(total);
                if (--*pending > 0) return;
                std::string error;
                for (auto& f : *failed) error += (error.empty() ? "bundles not available: " : ", ") + f;
                finish(failed->empty(), error);
            });
        }
    });
    return AsyncOperationHandle(op);
}

int AssetCatalog::UnloadUnusedAssets() {
    int count = 0;
    for (bool again = true; again;) {
        again = false;
        for (auto& [address, slot] : impl_->assets) {
            if (slot.state != Impl::AssetSlot::Ready || slot.refs > 0) continue;
            slot.object.reset();
            slot.state = Impl::AssetSlot::Idle;
            for (auto& d : slot.heldDeps) --impl_->assets.at(d).refs;
            slot.heldDeps.clear();
            ++count;
            again = true;
        }
    }
    return count;
}

std::size_t AssetCatalog::LoadedAssetCount() const {
    std::size_t n = 0;
    for (auto& [a, slot] : impl_->assets) n += slot.state == Impl::AssetSlot::Ready;
    return n;
}

void AssetCatalog::Poll() {
    if (impl_->ownHttp) impl_->ownHttp->Poll();
    impl_->Drain();
}

void AssetCatalog::WaitForWork(std::chrono::milliseconds max) {
    if (impl_->http && impl_->http->Active() > 0) {
        // Network and workers both may wake us; wait on the network in short slices.
        auto until = std::chrono::steady_clock::now() + max;
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard lock(impl_->qmu);
                if (!impl_->posted.empty()) return;
            }
            impl_->http->Wait(std::chrono::milliseconds(5));
            if (impl_->ownHttp) return;
        }
        return;
    }
    std::unique_lock lock(impl_->qmu);
    impl_->qcv.wait_for(lock, max, [this] { return !impl_->posted.empty() || !impl_->reads.empty(); });
}

}  // namespace engine::catalog
