/*
 * Turns the elements of a glTF accessor into a flat vector of floats or 32-bit unsigned integers.
 * Floats and Uints both go through Locate, which follows the accessor to its view and buffer and
 * throws at the first link or range that does not hold; only then do they check the component kind
 * and copy element by element along the stride. Count checks the index alone and reports the count
 * the file declares, so a caller can refuse an oversized file before anything is sized from it. No
 * state is kept between calls.
 */
#include "engine/anim/gltf_read.h"

#include <algorithm>
#include <cstring>

namespace engine::gltf {
namespace {

// Where accessor `index`'s elements are: the first byte, the stride and the component layout, all checked
// against the buffer.
struct View {
    // Points into the model's own buffer, so it is good only while that model lives unchanged;
    // stays null when the accessor has no elements.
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
    // tinygltf gives -1 for a type it does not know, so an unknown type is refused here too.
    if (tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(acc.type)) != components)
        throw fail(std::to_string(components) + " components per element expected");
    // Also -1 when unknown; tested before the cast to std::size_t below, which would make it a
    // huge size.
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(acc.componentType));
    if (size <= 0) throw fail("unknown component type " + std::to_string(acc.componentType));
    if (acc.bufferView < 0 || static_cast<std::size_t>(acc.bufferView) >= m.bufferViews.size())
        throw fail("no buffer view " + std::to_string(acc.bufferView));
    const auto& view = m.bufferViews[static_cast<std::size_t>(acc.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m.buffers.size())
        throw fail("its view names no buffer " + std::to_string(view.buffer));
    const std::size_t bufferSize = m.buffers[static_cast<std::size_t>(view.buffer)].data.size();
    // Subtracting instead of adding offset and length keeps the test from wrapping; the first half
    // ensures that the difference is not negative.
    if (view.byteOffset > bufferSize || view.byteLength > bufferSize - view.byteOffset)
        throw fail("its view runs past its buffer");
    View v;
    v.count = acc.count;
    v.componentType = acc.componentType;
    v.componentSize = static_cast<std::size_t>(size);
    v.normalizedInFile = acc.normalized;
    const std::size_t element = v.componentSize * static_cast<std::size_t>(components);
    // A stride of 0 means tightly packed: a VEC3 of floats then steps 3 * 4 = 12 bytes.
    v.stride = view.byteStride ? view.byteStride : element;
    // This also keeps the stride above zero for the division below.
    if (v.stride < element) throw fail("a byte stride less than its elements");
    // Must come before the range test, where count - 1 would wrap. The callers' loops do not run,
    // so the null pointer is never read.
    if (v.count == 0) return v;
    const std::size_t room = view.byteLength;
    // The last element needs only its own bytes, not a whole stride. With 44 bytes of room,
    // elements of 12 and a stride of 16, (44 - 12) / 16 = 2, so three elements fit, at 0, 16 and
    // 32.
    if (acc.byteOffset > room || element > room - acc.byteOffset ||
        v.count - 1 > (room - acc.byteOffset - element) / v.stride)
        throw fail(std::to_string(v.count) + " elements run past its view");
    v.first = m.buffers[static_cast<std::size_t>(view.buffer)].data.data() + view.byteOffset + acc.byteOffset;
    return v;
}

template <class T>
T Load(const unsigned char* p) {
    // Copied rather than cast, because the file's offsets and strides need not be aligned for T.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

std::runtime_error Error(const std::string& file, const std::string& what) {
    return std::runtime_error(file + ": glTF: " + what);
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
    // `normalized` is the caller's leave to accept integers; unsigned int components are refused
    // either way.
    if (ct != TINYGLTF_COMPONENT_TYPE_FLOAT &&
        !(normalized &&
          (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE || ct == TINYGLTF_COMPONENT_TYPE_BYTE ||
           ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT || ct == TINYGLTF_COMPONENT_TYPE_SHORT)))
        throw Error(file,
                    what + " accessor " + std::to_string(index) +
                        (normalized ? ": floats or normalized integers expected" : ": floats expected"));
    const auto n = static_cast<std::size_t>(components);
    // Locate has held the count to the view's bytes, so a false count cannot ask for an enormous
    // vector here.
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
                    // The signed range has one more step below zero than above: -128 / 127 is
                    // about -1.008, which is brought back to -1.
                    f = std::max(float(Load<std::int8_t>(p)) / 127.0f, -1.0f);
                    break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                    f = float(Load<std::uint16_t>(p)) / 65535.0f;
                    break;
                // Only signed shorts get here, since the check above let no other kind through.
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
            // Components are widened, not scaled: a byte of 255 stays 255. Element i's component c
            // lands at i * n + c.
            out[i * n + c] = ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? *p
                             : ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? Load<std::uint16_t>(p)
                                                                            : Load<std::uint32_t>(p);
        }
    return out;
}

}  // namespace engine::gltf
