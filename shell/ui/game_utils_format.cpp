/*
 * Formats a composite string in one pass from left to right. Parser copies plain text to its
 * output and hands each item to Item, which reads the index, width and format, turns the argument
 * into text through Text, and pads it. Text chooses the writing by the argument's type and leaves
 * numbers to FormatInteger and FormatReal. Errors go through Refuse, so a bad format string throws
 * and yields no partial result.
 */
#include "shell/ui/game_utils_format.h"

#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "shell/ui/number_format.h"

namespace {

using engine::reflect::Value;

// Item indexes and widths stop here, so that a typo cannot ask for a million-character padding.
constexpr int kLimit = 1000000;

// `at` is a byte offset counted from 0. Being [[noreturn]], it lets callers continue as if the
// refused case cannot occur.
[[noreturn]] void Refuse(std::size_t at, const std::string& why) {
    throw std::invalid_argument("StringFormat: offset " + std::to_string(at) + ": " + why);
}

std::string Vector(const float* v, int n, std::string_view format) {
    std::string out = "(";
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + FormatReal(v[i], format.empty() ? "F2" : format);
    return out + ")";
}

// Picks the branch for the held type at compile time. The final branch takes every type not named
// before it, so a type added to the variant must either be an indexable sequence of values or get
// its own branch.
std::string Text(const Value& value, std::string_view format) {
    return std::visit(
        [format](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                return "";
            } else if constexpr (std::is_same_v<V, bool>) {
                return v ? "True" : "False";
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                return FormatInteger(v, format);
            } else if constexpr (std::is_same_v<V, double>) {
                return FormatReal(v, format);
            } else if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, engine::Vector2> || std::is_same_v<V, engine::Vector3> ||
                                 std::is_same_v<V, engine::Vector4>) {
                // Reads the components as an array, relying on glm storing them side by side;
                // length() gives 2, 3 or 4.
                return Vector(&v[0], V::length(), format);
            } else if constexpr (std::is_same_v<V, engine::Quaternion>) {
                // Copied by name, because the order of a glm quaternion's components in memory
                // depends on how glm is configured.
                const float xyzw[4] = {v.x, v.y, v.z, v.w};
                return Vector(xyzw, 4, format);
            } else if constexpr (std::is_same_v<V, engine::Object*>) {
                return v ? v->Name() : "";
            } else if constexpr (std::is_same_v<V, std::shared_ptr<engine::Object>>) {
                return v ? v->Name() : "";
            } else {
                std::string out;
                // Elements are written by the same rules and with the same format, so nested lists
                // come out flat, without brackets; an empty list gives "".
                for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + Text(v[i], format);
                return out;
            }
        },
        static_cast<const engine::reflect::ValueVariant&>(value));
}

// Characters, not bytes, count for the alignment: a UTF-8 continuation byte is no character of its own.
std::size_t Characters(const std::string& s) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx. A two-byte "é" is C3 A9: C3 counts, A9 does not,
    // which gives 1.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Serves a single Run, which moves the output away. It holds views of the format and the
// arguments, so both must outlive it. The cursor i_ is shared by the helpers, each of which leaves
// it just past what it has read.
class Parser {
public:
    Parser(std::string_view format, std::span<const Value> objs) : f_(format), objs_(objs) {}

    std::string Run() {
        while (i_ < f_.size()) {
            const char c = f_[i_];
            // Doubled braces are tested before single ones, so "{{0}}" writes "{0}" and reads no
            // argument.
            if (c == '{' && Peek(1) == '{') {
                out_ += '{';
                i_ += 2;
            } else if (c == '}' && Peek(1) == '}') {
                out_ += '}';
                i_ += 2;
            } else if (c == '{') {
                Item();
            } else if (c == '}') {
                Refuse(i_, "'}' closes no item (\"}}\" writes one)");
            } else {
                out_ += c;
                ++i_;
            }
        }
        return std::move(out_);
    }

private:
    // Gives '\0' past the end, which matches no syntax character, so callers can look ahead
    // without a bounds check.
    char Peek(std::size_t ahead) const { return i_ + ahead < f_.size() ? f_[i_ + ahead] : '\0'; }
    void Spaces() {
        while (i_ < f_.size() && f_[i_] == ' ') ++i_;
    }
    // Digits at the cursor as a number below kLimit; `what` names it in the error.
    int Number(std::size_t item, const char* what) {
        if (i_ >= f_.size() || !Digit(f_[i_])) Refuse(item, std::string("item has no ") + what);
        long long n = 0;
        while (i_ < f_.size() && Digit(f_[i_])) {
            n = n * 10 + (f_[i_++] - '0');
            // Checked after each digit, so n cannot overflow however long the run of digits is:
            // 999999 passes, and 1000000 is refused at its seventh digit.
            if (n >= kLimit) Refuse(item, std::string("item's ") + what + " is not below 1000000");
        }
        return static_cast<int>(n);
    }

    // Reads one item with the cursor on its '{'. For "{0,-5}" and the argument "ab", the index is
    // 0 and the width -5; the text has 2 characters, so 3 spaces follow it.
    void Item() {
        const std::size_t start = i_++;
        const int index = Number(start, "argument index");
        Spaces();
        // Zero means no padding, the same as an item without a width.
        int width = 0;
        if (Peek(0) == ',') {
            ++i_;
            Spaces();
            const bool left = Peek(0) == '-';
            if (left) ++i_;
            width = Number(start, "width after ','");
            if (left) width = -width;
            Spaces();
        }
        std::string format;
        if (Peek(0) == ':') {
            ++i_;
            for (;;) {
                if (i_ >= f_.size()) Refuse(start, "item is never closed");
                const char c = f_[i_];
                // A doubled brace is taken first here too: in "{0:F2}}}" the format is "F2}" and
                // the last brace closes the item.
                if ((c == '{' || c == '}') && Peek(1) == c) {
                    format += c;
                    i_ += 2;
                } else if (c == '}') {
                    break;
                } else if (c == '{') {
                    Refuse(i_, "'{' inside an item's format (\"{{\" writes one)");
                } else {
                    format += c;
                    ++i_;
                }
            }
        }
        if (Peek(0) != '}') {
            if (i_ >= f_.size()) Refuse(start, "item is never closed");
            Refuse(i_, std::string("unexpected '") + f_[i_] + "' in an item");
        }
        ++i_;
        // The index is checked once the whole item has been read, so a malformed item is reported
        // as such even when its argument is missing too.
        if (static_cast<std::size_t>(index) >= objs_.size())
            Refuse(start, "item {" + std::to_string(index) + "} has no argument (" +
                              std::to_string(objs_.size()) + " given)");
        std::string text;
        try {
            text = Text(objs_[static_cast<std::size_t>(index)], format);
        } catch (const std::invalid_argument& e) {
            // Formatting errors are thrown again with the item's offset and index, which the
            // number formatters do not know.
            Refuse(start, "item {" + std::to_string(index) + "}: " + e.what());
        }
        const std::size_t n = Characters(text);
        const std::size_t w = static_cast<std::size_t>(width < 0 ? -width : width);
        // The width is a minimum: longer text is never cut. The comparison with w also keeps the
        // unsigned w - n from wrapping around.
        if (n < w && width > 0) out_.append(w - n, ' ');
        out_ += text;
        if (n < w && width < 0) out_.append(w - n, ' ');
    }

    std::string_view f_;
    std::span<const Value> objs_;
    std::size_t i_ = 0;
    std::string out_;
};

}  // namespace

std::string GameUtils::StringFormat(std::string_view format, std::span<const engine::reflect::Value> objs) {
    return Parser(format, objs).Run();
}
