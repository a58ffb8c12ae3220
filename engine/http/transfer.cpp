/*
 * Turns a Request into curl options, receives the answer through curl's callbacks and settles it
 * as a Response, with a download written to a part file and renamed into place on success. Begin
 * comes first, because it registers this object with the easy handle that the callbacks and Finish
 * use. For each answer OnHeader resets the state, the first OnBody lets StartBody choose between
 * memory and file, and later calls append. A callback can only stop curl by its return value, so
 * it also sets a flag, which Finish reads ahead of curl's code. Finish or Abandon then settles the
 * part file.
 */
#include "engine/http/transfer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

// The pre-request callback, which keeps a try to one request on the wire, came with curl 7.80.
#if LIBCURL_VERSION_NUM < 0x075000
#error "the HTTP client needs libcurl 7.80 or later"
#endif

namespace engine::http {
namespace fs = std::filesystem;
namespace {

// Setting bit 0x20 folds ASCII letters to lower case ('C' 0x43 becomes 'c' 0x63). The digits,
// spaces and punctuation in the prefixes used here already have that bit, so they compare as they
// are.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if ((text[i] | 0x20) != (prefix[i] | 0x20)) return false;
    return true;
}

// "bytes N-M/T": N, or -1 when the header does not read so.
long long RangeStart(std::string_view value) {
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (!StartsWithNoCase(value, "bytes ")) return -1;
    value.remove_prefix(6);
    long long n = -1;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end == value.data() + value.size() || *end != '-') return -1;
    return n;
}

// Finish asks this only after its own flags, since an abort by a callback would land in the
// default here and pass for a lost connection.
Failure FailureOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Failure::NameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return Failure::Refused;
        case CURLE_OPERATION_TIMEDOUT:
            return Failure::TimedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return Failure::Tls;
        // An answer that is not HTTP at all, or whose encoding cannot be undone, was received but could not
        // be processed.
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_BAD_CONTENT_ENCODING:
            return Failure::Unreadable;
        case CURLE_URL_MALFORMAT:
            return Failure::BadRequest;
        default:
            return Failure::ConnectionLost;
    }
}

// The default takes the failures of reaching or keeping the server: name lookup, refusal, timeout,
// TLS and a lost connection.
Result ResultOf(Failure f) {
    switch (f) {
        case Failure::None:
            return Result::Success;
        case Failure::Status:
            return Result::ProtocolError;
        case Failure::TooLarge:
        case Failure::Unreadable:
        case Failure::LocalFile:
        case Failure::BadRequest:
            return Result::DataProcessingError;
        default:
            return Result::ConnectionError;
    }
}

}  // namespace

// += appends to the name without a separator, so "maps/a.bin" becomes "maps/a.bin.part". Staying
// in the same directory lets Finish move it into place with a plain rename.
fs::path PartFile(const fs::path& file) {
    fs::path part = file;
    part += ".part";
    return part;
}

// options_ is a reference, so the client's options must outlive the transfer. A request limit of 0
// means the client's default. Memory has its own cap: if a request allows 5 MB and maxBodyBytes is
// 1 MB, a body kept in memory stops at 1 MB, and so does the error body of a file download.
Transfer::Transfer(RequestId id, Request request, const ClientOptions& options)
    : id_(id), request_(std::move(request)), options_(options) {
    bool file = request_.download == Download::File;
    std::uint64_t fallback = file ? options_.maxFileBytes : options_.maxBodyBytes;
    maxBody_ = request_.maxBodyBytes ? request_.maxBodyBytes : fallback;
    maxMemory_ = std::min(maxBody_, options_.maxBodyBytes);
    if (file) part_ = PartFile(request_.file);
}

// curl does not copy the header list, so it is freed here and not earlier. The easy handle is not
// cleaned up here; Release passes it on.
Transfer::~Transfer() {
    if (headers_) curl_slist_free_all(headers_);
    CloseFile();
}

CURL* Transfer::Release() {
    return std::exchange(easy_, nullptr);
}

// fclose writes out what is still buffered, so a full disk may show only here. The stream is gone
// even when it fails, hence the pointer is cleared either way, and a second call does nothing.
void Transfer::CloseFile() {
    if (!file_) return;
    if (std::fclose(file_) != 0) fileFailed_ = true;
    file_ = nullptr;
}

// curl keeps the pointers to this object and to error_, so the transfer must stay at its address
// while the handle is in use. On false, easy_ is still set and can be taken back with Release.
bool Transfer::Begin(CURL* e, Response& failed) {
    easy_ = e;
    const Request& r = request_;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::OnRequest);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!options_.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    if (r.followRedirects) {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
    }
    // A negative time means the client's default. Zero is passed on, and curl reads it as no limit
    // for the whole transfer and as its own default for connecting.
    auto timeout = r.timeout.count() < 0 ? options_.timeout : r.timeout;
    auto connect = r.connectTimeout.count() < 0 ? options_.connectTimeout : r.connectTimeout;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));

    if (r.method == Method::Post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        if (r.form.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, 0L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
            // No body, so no claim about its type either.
            headers_ = curl_slist_append(headers_, "Content-Type:");
        } else {
            std::string body = FormEncode(r.form);
            // The size has to be set before COPYPOSTFIELDS, which uses it to know how much to
            // copy. The copy is needed because body ends with this block.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
        }
        // A header with nothing after the colon tells curl to leave it out. Without "Expect:
        // 100-continue" a larger post does not pause for an interim answer before sending its
        // body.
        headers_ = curl_slist_append(headers_, "Expect:");
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    for (auto& [name, value] : r.headers) {
        // curl takes "Name:" as a request to drop the header, so an empty value is written
        // "Name;", which sends the header with nothing in it.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headers_ = curl_slist_append(headers_, line.c_str());
    }
    if (headers_) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);

    if (ToFile()) {
        std::error_code ec;
        if (part_.has_parent_path()) fs::create_directories(part_.parent_path(), ec);
        // A resume goes on from what the part file holds, cut back to the offset asked for; with less
        // there, the whole body is asked for.
        if (r.resumeFrom > 0) {
            // With 700 bytes on disk and resumeFrom 500, the file is cut to 500 and the range
            // becomes "500-". With 300 on disk resumeFrom_ stays 0, and the "wb" open below starts
            // an empty file.
            auto size = fs::file_size(part_, ec);
            if (!ec && size >= r.resumeFrom) {
                // "r+b" opens without emptying the file, which "wb" would do.
                file_ = std::fopen(part_.c_str(), "r+b");
                if (file_ && ::ftruncate(::fileno(file_), static_cast<off_t>(r.resumeFrom)) == 0)
                    resumeFrom_ = r.resumeFrom;
                else if (file_)
                    CloseFile();
            }
        }
        if (!file_) file_ = std::fopen(part_.c_str(), "wb");
        if (!file_) {
            failed.result = Result::DataProcessingError;
            failed.failure = Failure::LocalFile;
            failed.error = "cannot write " + part_.string() + ": " + std::strerror(errno);
            return false;
        }
        if (resumeFrom_ > 0) {
            std::string range = std::to_string(resumeFrom_) + "-";
            curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());  // curl copies it
        }
    }
    return true;
}

bool Transfer::ToFile() const {
    return request_.download == Download::File;
}

int Transfer::OnRequest(void* self, char*, char*, int, int) {
    auto* t = static_cast<Transfer*>(self);
    // A request that went out and got nothing back, not even a status line, is about to be sent again on
    // a new connection. The try has failed; sending it again is for the caller to decide.
    if (t->requestsSent_ > t->answersBegun_) {
        // The abort reaches Finish as a curl error; this flag lets it report the real reason.
        t->resent_ = true;
        return CURL_PREREQFUNC_ABORT;
    }
    ++t->requestsSent_;
    return CURL_PREREQFUNC_OK;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    std::string_view line(data, size * n);
    if (StartsWithNoCase(line, "HTTP/")) {
        // A redirect's 302 and the final 200 both pass here. Clearing rangeStart_ keeps one
        // answer's Content-Range from vouching for the next. Bytes already in the part file are
        // cut later, in StartBody.
        ++t->answersBegun_;
        t->body_.clear();
        t->received_ = 0;
        t->bodyStarted_ = false;
        t->rangeStart_ = -1;
    } else if (StartsWithNoCase(line, "content-range:")) {
        // 14 is the length of "content-range:".
        t->rangeStart_ = RangeStart(line.substr(14));
    }
    return size * n;
}

// The first bytes of an answer's body: where it goes, and whether its announced length is already too
// much.
bool Transfer::StartBody() {
    // Set before anything can fail, so it also tells Finish that this answer had a body.
    bodyStarted_ = true;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
    // An error status keeps its body in memory (it is text for the log), not in the file.
    inFile_ = file_ && status_ < 400;
    base_ = 0;
    if (inFile_) {
        if (resumeFrom_ > 0 && status_ == 206) {
            // A 206 is appended only if it starts exactly where the file was cut. After asking for
            // "500-", "bytes 500-999/1000" passes, while a start of 0 or a missing header (-1)
            // would corrupt the file and is refused.
            if (rangeStart_ != static_cast<long long>(resumeFrom_)) {
                rangeMismatch_ = true;
                return false;
            }
            base_ = resumeFrom_;
        }
        // Whatever an earlier answer of this transfer wrote (the body of a redirect) goes; so does the
        // old part when the server sends the whole body again.
        std::fflush(file_);
        // Buffered bytes are flushed first, or they would be written after the cut. Truncating
        // does not move the write position, so the seek is needed too.
        if (::ftruncate(::fileno(file_), static_cast<off_t>(base_)) != 0 ||
            std::fseek(file_, static_cast<long>(base_), SEEK_SET) != 0) {
            fileFailed_ = true;
            return false;
        }
    }
    // The length stays negative when the server gave none; the running check in OnBody then has to
    // catch the excess. With base_ 500, a length of 600 and a limit of 1000, 1100 is too much and
    // nothing is written.
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::uint64_t limit = inFile_ ? maxBody_ : maxMemory_;
    if (length >= 0 && base_ + static_cast<std::uint64_t>(length) > limit) {
        tooLarge_ = true;
        return false;
    }
    return true;
}

size_t Transfer::OnBody(char* data, size_t size, size_t n, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t len = size * n;
    // Returning 0 for a non-empty block makes curl end the transfer with a write error.
    if (!t->bodyStarted_ && !t->StartBody()) return 0;
    std::uint64_t limit = t->inFile_ ? t->maxBody_ : t->maxMemory_;
    // Checked before the block is stored, so neither memory nor file ever passes the limit. base_
    // counts too, because the limit covers the whole file and not just this answer.
    if (t->base_ + t->received_ + len > limit) {
        t->tooLarge_ = true;
        return 0;
    }
    t->received_ += len;
    if (t->inFile_) {
        if (std::fwrite(data, 1, len, t->file_) != len) {
            t->fileFailed_ = true;
            return 0;
        }
    } else {
        t->body_.append(data, len);
    }
    return len;
}

void Transfer::KeepOrRemovePart(Failure failure) {
    if (!ToFile()) return;
    CloseFile();
    // A part that is too large or was badly written is of no use to a resume, so it goes even when
    // the request keeps partials. After an error status it may stay, since that body went to
    // memory.
    bool keep = request_.keepPartial && failure != Failure::TooLarge && failure != Failure::LocalFile;
    std::error_code ec;
    if (!keep) fs::remove(part_, ec);
}

void Transfer::Abandon() {
    // ConnectionLost stands for any failure that leaves the choice to keepPartial.
    KeepOrRemovePart(Failure::ConnectionLost);
}

Response Transfer::Finish(CURLcode code) {
    Response r;
    // Read afresh, because status_ is set only once a body begins.
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &r.status);
    // Closing comes before the checks below, so that a failed last write is seen in fileFailed_
    // and the rename moves a complete file.
    if (ToFile()) CloseFile();
    r.text = std::move(body_);
    auto fail = [&](Failure f, std::string why) {
        r.failure = f;
        r.result = ResultOf(f);
        r.error = std::move(why);
    };
    if (resent_) {
        fail(Failure::ConnectionLost,
             "the reused connection closed before an answer came; the request was not sent again");
    } else if (tooLarge_) {
        fail(Failure::TooLarge,
             "answer larger than " + std::to_string(inFile_ ? maxBody_ : maxMemory_) + " bytes");
    } else if (rangeMismatch_) {
        fail(Failure::Unreadable, "the partial answer does not start at byte " + std::to_string(resumeFrom_));
    } else if (code == CURLE_OK && r.status >= 400) {
        fail(Failure::Status, "HTTP status " + std::to_string(r.status));
    } else if (fileFailed_) {
        // Ranks above curl's code, which would only say that a write was refused.
        fail(Failure::LocalFile, "writing " + part_.string() + " failed");
    } else if (code != CURLE_OK) {
        fail(FailureOf(code), error_[0] ? std::string(error_) : std::string(curl_easy_strerror(code)));
    } else {
        r.result = Result::Success;
    }
    if (request_.download == Download::Image && r.result == Result::Success) {
        // Only a success is moved to bytes; the body of an error answer stays readable as text.
        r.bytes.assign(r.text.begin(), r.text.end());
        r.text.clear();
    }
    if (ToFile()) {
        std::error_code ec;
        if (r.result == Result::Success) {
            // An empty answer never started a body: the part file still holds what was there.
            if (!bodyStarted_ && resumeFrom_ > 0 && r.status != 206) fs::resize_file(part_, 0, ec);
            // base_ is above 0 only after a 206 with the matching start, so a full answer to a
            // range request does not count as resumed.
            r.resumed = bodyStarted_ && base_ > 0;
            fs::rename(part_, request_.file, ec);
            if (ec) {
                // The message is built before remove overwrites ec.
                fail(Failure::LocalFile, "renaming " + part_.string() + ": " + ec.message());
                fs::remove(part_, ec);
            } else {
                r.file = request_.file;
            }
        } else {
            KeepOrRemovePart(r.failure);
        }
    }
    return r;
}

}  // namespace engine::http
