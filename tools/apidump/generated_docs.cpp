/*
 * Makes both generated texts once, in the constructor, and keeps them in memory. Write puts them
 * on disk and Stale compares them with the disk, so the two work from the same expected content.
 * The reference has to exist beforehand, because its hand-written part is carried over into the
 * new text.
 */
#include "tools/apidump/generated_docs.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/apidump/api_luals.h"
#include "tools/apidump/api_markdown.h"

namespace apidump {

namespace {

// Binary mode keeps line endings as they are, so Stale compares exact bytes. A file that cannot be
// opened reads as empty, which the constructor turns into an error.
std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

GeneratedDocs::GeneratedDocs(const engine::reflect::Registry& registry, const std::filesystem::path& root)
    : root_(root) {
    const std::string current = Read(root / kReference);
    if (current.empty()) throw std::runtime_error("cannot read " + (root / kReference).string());
    const std::size_t at = current.find(kMarker);
    if (at == std::string::npos)
        throw std::runtime_error(std::string(kReference) + " has no marker line " + kMarker);
    std::ostringstream reference, definitions;
    // The cut stops before the marker, so the marker is written again here; the old text below it
    // is dropped.
    reference << current.substr(0, at) << kMarker << "\n\n";
    WriteMarkdown(registry, reference);
    WriteLuaDefinitions(registry, definitions);
    reference_ = reference.str();
    definitions_ = definitions.str();
}

void GeneratedDocs::Write() const {
    WriteFile(root_ / kReference, reference_);
    WriteFile(root_ / kDefinitions, definitions_);
}

std::string GeneratedDocs::Stale() const {
    std::string out;
    if (Read(root_ / kReference) != reference_) out = kReference;
    if (Read(root_ / kDefinitions) != definitions_)
        out += (out.empty() ? "" : " and ") + std::string(kDefinitions);
    return out;
}

}  // namespace apidump
