// Script sources: a source answers the script host's module search with the module's bytes, or with
// nothing. DevTextFileCache reads plain files below one folder and never outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ITextFileCache : public std::enable_shared_from_this<ITextFileCache> {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Why a source that loads its modules first could not load them.
    struct LoadFailure {
        std::string reason;  // for the log
        bool retryable;      // whether loading again in this run can succeed
    };

    virtual ~ITextFileCache() = default;
    virtual void Close() = 0;
    virtual std::optional<Bytes> LoadFileContent(const std::string& name) = 0;
    // Once the source has finished loading: what went wrong, or nothing. A source that reads its
    // modules when they are asked for has nothing to report.
    virtual std::optional<LoadFailure> Failure() const { return std::nullopt; }

protected:
    // Makes this source the script host's Loader (the Loader keeps the source alive).
    void InstallAsLoader();
    // Empties the script host's Loader when it is still this source's.
    void UninstallAsLoader();
};

class DevTextFileCache : public ITextFileCache {
public:
    explicit DevTextFileCache(std::string diskPath) : m_DiskPath(std::move(diskPath)) {}

    // The whole file `name` relative to the folder; nothing when there is no such file, when the
    // name would lead outside the folder (absolute, or climbing with ".."), or after Close().
    // A file that exists but cannot be read throws.
    std::optional<Bytes> LoadFileContent(const std::string& name) override;
    void Close() override { m_DiskPath.clear(); }

protected:
    std::string m_DiskPath;
};

// The development Lua source: module "a.b.c" is the file a/b/c.lua below the folder.
class DevLuaFileCache : public DevTextFileCache {
public:
    // Creates the source and installs it as LuaScriptMgr::Instance's Loader (the host must exist).
    static std::shared_ptr<DevLuaFileCache> Create(std::string diskPath);

    std::optional<Bytes> LoadFileContent(const std::string& name) override;
    void Close() override;

protected:
    explicit DevLuaFileCache(std::string diskPath) : DevTextFileCache(std::move(diskPath)) {}
};

// For the app's --scripts DIR: development scripts from `folder` instead of the release source.
std::shared_ptr<DevLuaFileCache> InstallDevLuaFileCache(const std::string& folder);
