#include "engine/anim/gltf_read.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace engine::gltf {
namespace {

// The file system the reader sees: nothing. Every path "exists" so that the reader asks for it, and then
// the read fails, naming the rule.
struct NoFiles {
    static bool Exists(const std::string&, void*) { return true; }
    static std::string Expand(const std::string& path, void*) { return path; }
    static bool Read(std::vector<unsigned char>*, std::string* err, const std::string&, void*) {
        if (err) *err = "a model's buffers must be embedded in its file";
        return false;
    }
    static bool Write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
        if (err) *err = "not written";
        return false;
    }
    static bool Image(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                      int, void*) {
        return true;
    }
};

// The reader measures a .glb's BIN chunk against the file less the chunk's 8-byte header, so a length
// overstating the chunk by up to 8 bytes would copy past the data; the chunk layout is checked first.
void CheckBinaryChunks(std::span<const std::uint8_t> b, const std::string& file) {
    if (b.size() < 20) return;  // the reader refuses it
    auto u32 = [&](std::uint64_t at) {
        std::uint32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return std::uint64_t{v};
    };
    const std::uint64_t end = std::min<std::uint64_t>(u32(8), b.size());
    const std::uint64_t bin = 20 + u32(12);
    if (bin < end && (bin + 8 > end || bin + 8 + u32(bin) > end))
        throw Error(file, "the BIN chunk runs past the end of the file");
}

std::string OneLine(const std::string& err) {
    std::string out;
    for (char c : err) out += (c == '\n' || c == '\r') ? ' ' : c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > 240) out = out.substr(0, 240) + "...";
    return out.empty() ? "cannot read" : out;
}

// Where accessor `index`'s elements are: the first byte, the stride and the component layout, all checked
// against the buffer.
struct View {
    const unsigned char* first = nullptr;
    std::size_t count = 0, stride = 0;
    int componentType = 0;
    std::size_t componentSize = 0;
    bool normalizedInFile = false;
};

View Locate(const tinygltf::Model& m, int index, int components, const std::string& file,
            const std::string& what) {
    auto fail = [&](const std::string& why) {
        return Error(file, what + " accessor " + std::to_string(index) + ": " + why);
    };
    if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size()) throw fail("no such accessor");
    const auto& acc = m.accessors[static_cast<std::size_t>(index)];
    if (acc.sparse.isSparse) throw fail("sparse accessors are not supported");
    if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(acc.type)) != components)
        throw fail(std::to_string(components) + " components per element expected");
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(acc.componentType));
    if (size <= 0) throw fail("unknown component type " + std::to_string(acc.componentType));
    if (acc.bufferView < 0 || static_cast<std::size_t>(acc.bufferView) >= m.bufferViews.size())
        throw fail("no buffer view " + std::to_string(acc.bufferView));
    const auto& view = m.bufferViews[static_cast<std::size_t>(acc.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m.buffers.size())
        throw fail("its view names no buffer " + std::to_string(view.buffer));
    const std::size_t bufferSize = m.buffers[static_cast<std::size_t>(view.buffer)].data.size();
    if (view.byteOffset > bufferSize || view.byteLength > bufferSize - view.byteOffset)
        throw fail("its view runs past its buffer");
    View v;
    v.count = acc.count;
    v.componentType = acc.componentType;
    v.componentSize = static_cast<std::size_t>(size);
    v.normalizedInFile = acc.normalized;
    const std::size_t element = v.componentSize * static_cast<std::size_t>(components);
    v.stride = view.byteStride ? view.byteStride : element;
    if (v.stride < element) throw fail("a byte stride less than its elements");
    if (v.count == 0) return v;
    const std::size_t room = view.byteLength;
    if (acc.byteOffset > room || element > room - acc.byteOffset ||
        v.count - 1 > (room - acc.byteOffset - element) / v.stride)
        throw fail(std::to_string(v.count) + " elements run past its view");
    v.first = m.buffers[static_cast<std::size_t>(view.buffer)].data.data() + view.byteOffset + acc.byteOffset;
    return v;
}

template <class T>
T Load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

std::runtime_error Error(const std::string& file, const std::string& what) {
    return std::runtime_error(file + ": glTF: " + what);
}

tinygltf::Model Load(std::span<const std::uint8_t> bytes, bool binary, const std::string& file) {
    if (bytes.size() > std::numeric_limits<unsigned>::max()) throw Error(file, "file too large");
    if (binary) CheckBinaryChunks(bytes, file);
    tinygltf::TinyGLTF reader;
    reader.SetFsCallbacks({&NoFiles::Exists, &NoFiles::Expand, &NoFiles::Read, &NoFiles::Write, nullptr});
    reader.SetImageLoader(&NoFiles::Image, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    const auto n = static_cast<unsigned>(bytes.size());
    const bool ok = binary ? reader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), n)
                           : reader.LoadASCIIFromString(&model, &err, &warn,
                                                        reinterpret_cast<const char*>(bytes.data()), n, "");
    if (!ok) throw Error(file, OneLine(err));
    return model;
}

std::size_t Count(const tinygltf::Model& m, int index, const std::string& file, const std::string& what) {
    if (index < 0 || static_cast<std::size_t>(index) >= m.accessors.size())
        throw Error(file, what + " accessor " + std::to_string(index) + ": no such accessor");
    return m.accessors[static_cast<std::size_t>(index)].count;
}

std::vector<float> Floats(const tinygltf::Model& m, int index, int components, bool normalized,
                          const std::string& file, const std::string& what) {
    const View v = Locate(m, index, components, file, what);
    const int ct = v.componentType;
    if (ct != TINYGLTF_COMPONENT_TYPE_FLOAT &&
        !(normalized &&
          (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE || ct == TINYGLTF_COMPONENT_TYPE_BYTE ||
           ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT || ct == TINYGLTF_COMPONENT_TYPE_SHORT)))
        throw Error(file,
                    what + " accessor " + std::to_string(index) +
                        (normalized ? ": floats or normalized integers expected" : ": floats expected"));
    const auto n = static_cast<std::size_t>(components);
    std::vector<float> out(v.count * n);
    for (std::size_t i = 0; i < v.count; ++i) {
        const unsigned char* e = v.first + v.stride * i;
        for (std::size_t c = 0; c < n; ++c) {
            const unsigned char* p = e + c * v.componentSize;
            float f = 0;
            switch (ct) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT:
                    f = Load<float>(p);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    f = float(*p) / 255.0f;
                    break;
                case TINYGLTF_COMPONENT_TYPE_BYTE:
                    f = std::max(float(Load<std::int8_t>(p)) / 127.0f, -1.0f);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                    f = float(Load<std::uint16_t>(p)) / 65535.0f;
                    break;
                default:
                    f = std::max(float(Load<std::int16_t>(p)) / 32767.0f, -1.0f);
                    break;
            }
            out[i * n + c] = f;
        }
    }
    return out;
}

std::vector<std::uint32_t> Uints(const tinygltf::Model& m, int index, int components, const std::string& file,
                                 const std::string& what) {
    const View v = Locate(m, index, components, file, what);
    const int ct = v.componentType;
    if (ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        throw Error(file, what + " accessor " + std::to_string(index) + ": unsigned integers expected");
    const auto n = static_cast<std::size_t>(components);
    std::vector<std::uint32_t> out(v.count * n);
    for (std::size_t i = 0; i < v.count; ++i)
        for (std::size_t c = 0; c < n; ++c) {
            const unsigned char* p = v.first + v.stride * i + c * v.componentSize;
            out[i * n + c] = ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? *p
                             : ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? Load<std::uint16_t>(p)
                                                                            : Load<std::uint32_t>(p);
        }
    return out;
}

}  // namespace engine::gltf
