/*
 * Forwards each call to one of two RapidJSON writers, chosen at construction, that append to a
 * common buffer. The value, key and bracket methods hand With a generic lambda, so one body serves
 * both writers, and text() copies out what has been written so far.
 */
#include "engine/json/writer.h"

#include <cmath>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace engine::json {

struct Writer::Impl {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> compact{buffer};
    rapidjson::PrettyWriter<rapidjson::StringBuffer> pretty{buffer};
    bool isPretty = false;

    // Both writers share the buffer; only one of them is ever used.
    template <class Fn>
    bool With(Fn&& fn) {
        // PrettyWriter hides Writer's methods instead of overriding them, so fn is instantiated
        // for each type and must return bool for both.
        return isPretty ? fn(pretty) : fn(compact);
    }
};

Writer::Writer(Style style) : impl_(std::make_unique<Impl>()) {
    impl_->isPretty = style == Style::Pretty;
    impl_->pretty.SetIndent(' ', 2);
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Writer::~Writer() = default;

bool Writer::Null() {
    return impl_->With([](auto& w) { return w.Null(); });
}
bool Writer::Bool(bool b) {
    return impl_->With([b](auto& w) { return w.Bool(b); });
}
bool Writer::Int64(std::int64_t i) {
    return impl_->With([i](auto& w) { return w.Int64(i); });
}
bool Writer::Uint64(std::uint64_t u) {
    return impl_->With([u](auto& w) { return w.Uint64(u); });
}
bool Writer::Double(double d) {
    // Tested before the writer is touched: RapidJSON refuses these values too, but only after
    // writing the comma or colon that precedes them.
    if (!std::isfinite(d)) return false;
    return impl_->With([d](auto& w) { return w.Double(d); });
}
bool Writer::RawNumber(std::string_view text) {
    return impl_->With([text](auto& w) { return w.RawValue(text.data(), text.size(), rapidjson::kNumberType); });
}
bool Writer::String(std::string_view s) {
    return impl_->With(
        [s](auto& w) { return w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); });
}
bool Writer::Key(std::string_view k) {
    return impl_->With([k](auto& w) { return w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size())); });
}
bool Writer::StartObject() {
    return impl_->With([](auto& w) { return w.StartObject(); });
}
bool Writer::EndObject() {
    return impl_->With([](auto& w) { return w.EndObject(); });
}
bool Writer::StartArray() {
    return impl_->With([](auto& w) { return w.StartArray(); });
}
bool Writer::EndArray() {
    return impl_->With([](auto& w) { return w.EndArray(); });
}

std::string Writer::text() const {
    return std::string(impl_->buffer.GetString(), impl_->buffer.GetSize());
}

}  // namespace engine::json
