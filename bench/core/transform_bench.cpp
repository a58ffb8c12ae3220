// Reading and writing world positions of a few hundred objects, through the Transform's cached world
// values, against the baseline of walking the parents for every read (what Transform did before it
// cached), written out by hand over a copy of the same hierarchy.
//
// The hierarchy: 256 objects in 16 groups; each group hangs under its own chain of `depth` ancestors.
// The mixed frame is what tweens and physics sync do: each group's top ancestor and a quarter of the
// objects get new local positions, then every object's world position is read and every other one
// is written back in world space.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"

namespace {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

constexpr int kGroups = 16;
constexpr int kPerGroup = 16;

// A transform without a cache: local values and a parent.
struct Plain {
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1};
    const Plain* parent = nullptr;

    Matrix4x4 Local() const {
        return glm::translate(Matrix4x4(1.0f), position) * glm::mat4_cast(rotation) *
               glm::scale(Matrix4x4(1.0f), scale);
    }
    Matrix4x4 World() const {
        Matrix4x4 m = Local();
        for (const Plain* p = parent; p; p = p->parent) m = p->Local() * m;
        return m;
    }
};

Vector3 Offset(int i) {
    return Vector3(static_cast<float>(i % 7), 0.5f * static_cast<float>(i % 3),
                   0.25f * static_cast<float>(i));
}

struct Scene {
    engine::Engine engine;
    std::vector<Transform*> tops, objects;
    std::vector<std::unique_ptr<Plain>> plainNodes;
    std::vector<Plain*> plainTops, plainObjects;

    explicit Scene(int depth) {
        for (int g = 0; g < kGroups; ++g) {
            Transform* parent = nullptr;
            Plain* plainParent = nullptr;
            for (int d = 0; d < depth; ++d) {
                Transform* t = engine::GameObject::Create("a")->transform();
                Plain* p = Add(plainParent);
                if (parent) t->SetParent(parent, false);
                Set(t, p, Offset(g + d), Vector3(0, 10.0f * static_cast<float>(d), 0));
                if (d == 0) {
                    tops.push_back(t);
                    plainTops.push_back(p);
                }
                parent = t;
                plainParent = p;
            }
            for (int i = 0; i < kPerGroup; ++i) {
                Transform* t = engine::GameObject::Create("o")->transform();
                Plain* p = Add(plainParent);
                t->SetParent(parent, false);
                Set(t, p, Offset(i), Vector3(0, 0, 5.0f * static_cast<float>(i)));
                objects.push_back(t);
                plainObjects.push_back(p);
            }
        }
    }
    Plain* Add(const Plain* parent) {
        plainNodes.push_back(std::make_unique<Plain>());
        plainNodes.back()->parent = parent;
        return plainNodes.back().get();
    }
    static void Set(Transform* t, Plain* p, Vector3 position, Vector3 euler) {
        t->SetLocalPosition(position);
        t->SetLocalEulerAngles(euler);
        p->position = position;
        p->rotation = t->localRotation();
    }
};

void BM_ReadWorldPositions(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Vector3 sum(0);
        for (Transform* t : s.objects) sum += t->position();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(s.objects.size()));
}

void BM_BaselineParentWalkRead(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Vector3 sum(0);
        for (const Plain* p : s.plainObjects) sum += Vector3(p->World()[3]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(s.plainObjects.size()));
}

void BM_MixedReadWrite(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    float phase = 0;
    for (auto _ : state) {
        phase += 0.01f;
        for (std::size_t g = 0; g < s.tops.size(); ++g)
            s.tops[g]->SetLocalPosition(Offset(static_cast<int>(g)) + Vector3(phase, 0, 0));
        for (std::size_t i = 0; i < s.objects.size(); i += 4)
            s.objects[i]->SetLocalPosition(Offset(static_cast<int>(i)) + Vector3(0, phase, 0));
        Vector3 sum(0);
        for (std::size_t i = 0; i < s.objects.size(); ++i) {
            const Vector3 p = s.objects[i]->position();
            sum += p;
            if (i % 2 == 1) s.objects[i]->SetPosition(p + Vector3(0, 0, 0.001f));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(s.objects.size()));
}

void BM_BaselineParentWalkMixed(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    float phase = 0;
    for (auto _ : state) {
        phase += 0.01f;
        for (std::size_t g = 0; g < s.plainTops.size(); ++g)
            s.plainTops[g]->position = Offset(static_cast<int>(g)) + Vector3(phase, 0, 0);
        for (std::size_t i = 0; i < s.plainObjects.size(); i += 4)
            s.plainObjects[i]->position = Offset(static_cast<int>(i)) + Vector3(0, phase, 0);
        Vector3 sum(0);
        for (std::size_t i = 0; i < s.plainObjects.size(); ++i) {
            Plain* o = s.plainObjects[i];
            const Vector3 p(o->World()[3]);
            sum += p;
            if (i % 2 == 1) {
                const Matrix4x4 toParent = glm::inverse(o->parent->World());
                o->position = Vector3(toParent * glm::vec4(p + Vector3(0, 0, 0.001f), 1.0f));
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(s.plainObjects.size()));
}

}  // namespace

BENCHMARK(BM_ReadWorldPositions)->Arg(1)->Arg(8);
BENCHMARK(BM_BaselineParentWalkRead)->Arg(1)->Arg(8);
BENCHMARK(BM_MixedReadWrite)->Arg(1)->Arg(8);
BENCHMARK(BM_BaselineParentWalkMixed)->Arg(1)->Arg(8);
BENCHMARK_MAIN();
