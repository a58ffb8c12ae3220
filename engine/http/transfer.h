// One request on its way through curl, inside the HTTP client: the easy handle's options, where the body
// goes, the checks made while it arrives, and the Response it ends as. A transfer belongs to the network
// thread from Begin to Finish or Abandon.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/http/http_client.h"

namespace engine::http {

class Transfer {
public:
    Transfer(RequestId id, Request request, const ClientOptions& options);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    RequestId id() const { return id_; }
    CURL* easy() const { return easy_; }

    // Sets `easy` up for the request and opens the part file. False, with `failed` set, when it cannot.
    bool Begin(CURL* easy, Response& failed);
    // The outcome, once curl reports the transfer done with `code`. The part file is moved in place or
    // dealt with as the request asks.
    Response Finish(CURLcode code);
    // Drops the transfer unfinished (cancel, shutdown): the part file goes unless the request keeps it.
    void Abandon();
    // Hands the easy handle back (the caller removes it from the multi handle first).
    CURL* Release();

private:
    static size_t OnHeader(char* data, size_t size, size_t n, void* self);
    static size_t OnBody(char* data, size_t size, size_t n, void* self);
    static int OnRequest(void* self, char*, char*, int, int);
    bool StartBody();
    bool ToFile() const;
    void CloseFile();
    void KeepOrRemovePart(Failure failure);

    RequestId id_;
    Request request_;
    const ClientOptions& options_;
    std::uint64_t maxBody_;    // the whole body, part file included
    std::uint64_t maxMemory_;  // what is kept in memory
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    char error_[CURL_ERROR_SIZE] = {};

    // The answer being received. A transfer may see several (an interim 1xx, redirects): each new status
    // line starts over.
    std::string body_;
    std::uint64_t received_ = 0;
    std::uint64_t base_ = 0;  // bytes of the part file that this answer continues
    long status_ = 0;
    bool bodyStarted_ = false;
    bool inFile_ = false;
    long long rangeStart_ = -1;  // from Content-Range, -1 when none

    // One request on the wire per try: requests sent against answers begun.
    int requestsSent_ = 0;
    int answersBegun_ = 0;

    std::FILE* file_ = nullptr;
    std::filesystem::path part_;
    std::uint64_t resumeFrom_ = 0;  // what the part file holds for this request to go on from

    bool resent_ = false;
    bool tooLarge_ = false;
    bool fileFailed_ = false;
    bool rangeMismatch_ = false;
};

}  // namespace engine::http
