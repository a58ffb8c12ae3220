#include "shell/net/local_net_data.h"

#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

// Just enough JSON for the "AccessKey" asset: validates a whole document and yields the top-level
// container's elements (an object's member values), each as a string when it is one.
// TODO(json): read it with the engine's JSON module once engine/json exists.
class TopLevelReader {
public:
    explicit TopLevelReader(std::string_view text) : s_(text) {}

    // One entry per element: the decoded string, or nullopt for any other kind of value.
    std::vector<std::optional<std::string>> Elements() {
        Blank();
        std::vector<std::optional<std::string>> out;
        if (Peek() == '[' || Peek() == '{') {
            bool object = Get() == '{';
            Blank();
            if (Peek() != (object ? '}' : ']')) {
                for (;;) {
                    Blank();
                    if (object) {
                        if (Peek() != '"') Fail("a member name");
                        String();
                        Blank();
                        Expect(':');
                        Blank();
                    }
                    out.push_back(Value());
                    Blank();
                    if (Peek() == ',') {
                        ++i_;
                        continue;
                    }
                    break;
                }
            }
            Expect(object ? '}' : ']');
        } else {
            Value();  // a scalar document has no elements
        }
        Blank();
        if (i_ != s_.size()) Fail("the end of the text");
        return out;
    }

private:
    [[noreturn]] void Fail(const char* wanted) const {
        throw std::invalid_argument("AccessKey asset is not valid JSON: expected " + std::string(wanted) +
                                    " at offset " + std::to_string(i_));
    }
    char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    char Get() { return i_ < s_.size() ? s_[i_++] : '\0'; }
    void Expect(char c) {
        if (Get() != c) {
            --i_;
            Fail(std::string(1, c).c_str());
        }
    }
    void Blank() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    void Literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) Fail("a value");
        i_ += word.size();
    }

    std::optional<std::string> Value(int depth = 0) {
        if (depth > 256) Fail("less nesting");
        char c = Peek();
        if (c == '"') return String();
        if (c == '{' || c == '[') {
            bool object = Get() == '{';
            Blank();
            if (Peek() == (object ? '}' : ']')) {
                ++i_;
                return std::nullopt;
            }
            for (;;) {
                Blank();
                if (object) {
                    if (Peek() != '"') Fail("a member name");
                    String();
                    Blank();
                    Expect(':');
                    Blank();
                }
                Value(depth + 1);
                Blank();
                if (Peek() == ',') {
                    ++i_;
                    continue;
                }
                Expect(object ? '}' : ']');
                return std::nullopt;
            }
        }
        if (c == 't') return Literal("true"), std::nullopt;
        if (c == 'f') return Literal("false"), std::nullopt;
        if (c == 'n') return Literal("null"), std::nullopt;
        Number();
        return std::nullopt;
    }

    void Digits() {
        if (!(Peek() >= '0' && Peek() <= '9')) Fail("a digit");
        while (Peek() >= '0' && Peek() <= '9') ++i_;
    }
    void Number() {
        if (Peek() == '-') ++i_;
        if (Peek() == '0')
            ++i_;
        else
            Digits();
        if (Peek() == '.') ++i_, Digits();
        if (Peek() == 'e' || Peek() == 'E') {
            ++i_;
            if (Peek() == '+' || Peek() == '-') ++i_;
            Digits();
        }
    }

    unsigned Hex4() {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = Get();
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                v |= static_cast<unsigned>((c | 0x20) - 'a' + 10);
            else
                Fail("a hex digit");
        }
        return v;
    }
    static void Utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    std::string String() {
        Expect('"');
        std::string out;
        for (;;) {
            if (i_ >= s_.size()) Fail("a closing quote");
            char c = Get();
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) Fail("no control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            switch (Get()) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned cp = Hex4();
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        if (Get() != '\\' || Get() != 'u') Fail("a low surrogate");
                        unsigned lo = Hex4();
                        if (lo < 0xDC00 || lo >= 0xE000) Fail("a low surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp < 0xE000) {
                        Fail("a high surrogate first");
                    }
                    Utf8(out, cp);
                    break;
                }
                default:
                    Fail("an escape character");
            }
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

std::string ToPath(std::string name) {
    for (char& c : name)
        if (c == '_') c = '/';
    return name;
}

}  // namespace

void LocalNetData::Init() {
    if (init) return;
    init = true;
    for (const TextAsset& asset : data) data2.insert_or_assign(ToPath(asset.name), asset);
}

std::string LocalNetData::Get(const std::string& name) const {
    auto it = data2.find(name);
    return it == data2.end() ? kNotFound : it->second.text;
}

void LocalNetData::CallCloudFunction(const std::string& name, const StringDictionary& data, ACTION_STRING cb,
                                     ACTION_INT fail, const StringDictionary& head) {
    (void)data, (void)fail, (void)head;
    if (!cb) return;
    StartCoroutine(Answer(name, std::move(cb)));
}

engine::Co LocalNetData::Answer(std::string name, ACTION_STRING cb) {
    co_await engine::WaitSeconds(kAnswerDelay);
    cb(Get(name));
}

std::string LocalNetData::GetAccessKey() const {
    auto it = data2.find("AccessKey");
    if (it == data2.end()) return "";
    auto elements = TopLevelReader(it->second.text).Elements();
    if (elements.empty()) throw std::invalid_argument("AccessKey asset holds no access key");
    if (!elements.back()) throw std::invalid_argument("AccessKey asset: the last element is not a string");
    return *elements.back();
}
