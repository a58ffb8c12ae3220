#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/errors.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/ui/image.h"

namespace engine {
namespace {

Object* const kNoTarget = nullptr;

// Vector kinds first: Apply tells them from the others by order.
enum Kind : std::uint8_t { kMove, kLocalMove, kScale, kRotate, kImageAlpha, kMaterialAlpha };

}  // namespace

// The step walks every running tween each frame, so this is kept to what it reads (48 bytes): with the
// targets' life cells and transforms it must stay within the cache for thousands of tweens.
struct TweenManager::Motion {
    // Inside the target's life cell, so null once the target is destroyed; an ended tween points at a null
    // of its own, so that the step tells both apart from a running tween with one test.
    Object* const* target;
    Vector3 from;  // a rotation's x, y, z (its w is in Extra); an alpha in x
    float elapsed;
    Vector3 to;
    float rate;  // 1 / duration; infinite for a duration of 0
    Kind kind;
    Ease ease;
    bool fast;  // a world move with the default ease: the step's short path
    bool ended;
};

struct TweenManager::Extra {
    std::uint64_t id;
    std::shared_ptr<Object*> cell;  // keeps Motion::target valid
    float fromW, toW;               // of a rotation
    std::vector<std::function<void()>> onComplete;
};

namespace {

Quaternion Quat(const Vector3& xyz, float w) {
    return Quaternion(w, xyz.x, xyz.y, xyz.z);
}

// The kinds other than vectors: rotations, alphas. Out of line, so that the vector path stays small.
[[gnu::noinline]] void ApplyOther(const TweenManager::Motion& m, const TweenManager::Extra& x, Object* target,
                                  float t, bool end) {
    const float alpha = end ? m.to.x : m.from.x + (m.to.x - m.from.x) * t;
    switch (m.kind) {
        case kRotate: {
            const Quaternion to = Quat(m.to, x.toW);
            static_cast<Transform*>(target)->SetRotation(end ? to : glm::slerp(Quat(m.from, x.fromW), to, t));
            break;
        }
        case kImageAlpha:
            static_cast<Image*>(target)->color.a = alpha;
            break;
        case kMaterialAlpha: {
            auto* mat = static_cast<Material*>(target);
            Color c = mat->color();
            c.a = alpha;
            mat->SetColor(c);
            break;
        }
        default:
            break;
    }
}

// Sets the target's value `t` of the way (eased) from `from` to `to`; t >= 1 sets exactly `to`.
void Apply(const TweenManager::Motion& m, const TweenManager::Extra& x, Object* target, float t) {
    const bool end = t >= 1;
    if (m.kind > kScale) return ApplyOther(m, x, target, t, end);
    const Vector3 v = end ? m.to : m.from + (m.to - m.from) * t;
    auto* tr = static_cast<Transform*>(target);
    if (m.kind == kMove)
        tr->SetPosition(v);
    else if (m.kind == kLocalMove)
        tr->SetLocalPosition(v);
    else
        tr->SetLocalScale(v);
}

}  // namespace

TweenManager::TweenManager() : self_(std::make_shared<TweenManager*>(this)) {
    if (Engine* e = Engine::Current()) e->AddSubsystem(this);
}

TweenManager::~TweenManager() {
    *self_ = nullptr;
    if (Engine* e = Engine::Current()) e->RemoveSubsystem(this);
}

Tween TweenManager::Start(Object* target, int kind, const Vector4& from, const Vector4& to, float duration) {
    if (!target) return {};
    const std::uint64_t id = nextId_++;
    extras_.push_back(Extra{id, target->LifeCell(), from.w, to.w, {}});
    // NaN and negative durations end at the next step, like 0.
    const float rate = duration > 0 ? 1 / duration : INFINITY;
    motions_.push_back(Motion{extras_.back().cell.get(), Vector3(from), 0, Vector3(to), rate,
                              static_cast<Kind>(kind), Ease::OutQuad, kind == kMove, false});
    return Tween(self_, id);
}

Tween TweenManager::Move(Transform* t, const Vector3& end, float duration) {
    return t ? Start(t, kMove, Vector4(t->position(), 0), Vector4(end, 0), duration) : Tween();
}

Tween TweenManager::LocalMove(Transform* t, const Vector3& end, float duration) {
    return t ? Start(t, kLocalMove, Vector4(t->localPosition(), 0), Vector4(end, 0), duration) : Tween();
}

Tween TweenManager::Rotate(Transform* t, const Vector3& endEuler, float duration) {
    return RotateQuaternion(t, Euler(endEuler), duration);
}

Tween TweenManager::RotateQuaternion(Transform* t, const Quaternion& end, float duration) {
    if (!t) return {};
    // A unit quaternion is kept bit for bit, so that the tween ends on exactly the value it was given.
    const Quaternion q = std::fabs(glm::dot(end, end) - 1) > 1e-5f ? glm::normalize(end) : end;
    const Quaternion from = t->rotation();
    return Start(t, kRotate, Vector4(from.x, from.y, from.z, from.w), Vector4(q.x, q.y, q.z, q.w), duration);
}

Tween TweenManager::Scale(Transform* t, const Vector3& end, float duration) {
    return t ? Start(t, kScale, Vector4(t->localScale(), 0), Vector4(end, 0), duration) : Tween();
}

Tween TweenManager::FadeImage(Image* image, float endAlpha, float duration) {
    if (!image) return {};
    return Start(image, kImageAlpha, Vector4(image->color.a), Vector4(endAlpha), duration);
}

Tween TweenManager::FadeMaterial(Material* m, float endAlpha, float duration) {
    if (!m) return {};
    return Start(m, kMaterialAlpha, Vector4(m->color().a), Vector4(endAlpha), duration);
}

std::ptrdiff_t TweenManager::IndexOf(std::uint64_t id) const {
    auto it = std::lower_bound(extras_.begin(), extras_.end(), id,
                               [](const Extra& e, std::uint64_t v) { return e.id < v; });
    if (it == extras_.end() || it->id != id) return -1;
    const auto i = it - extras_.begin();
    return motions_[static_cast<std::size_t>(i)].ended ? -1 : i;
}

bool TweenManager::IsActive(std::uint64_t id) const {
    return IndexOf(id) >= 0;
}

void TweenManager::AddCallback(std::uint64_t id, std::function<void()> fn) {
    if (!fn) return;
    if (auto i = IndexOf(id); i >= 0)
        extras_[static_cast<std::size_t>(i)].onComplete.push_back(std::move(fn));
}

void TweenManager::SetEase(std::uint64_t id, Ease ease) {
    if (auto i = IndexOf(id); i >= 0) {
        Motion& m = motions_[static_cast<std::size_t>(i)];
        m.ease = ease;
        m.fast = m.kind == kMove && ease == Ease::OutQuad;
    }
}

void TweenManager::Kill(std::uint64_t id, bool complete) {
    const auto i = IndexOf(id);
    if (i < 0) return;
    if (complete)
        Finish(static_cast<std::size_t>(i));
    else
        EndWithout(static_cast<std::size_t>(i));
}

int TweenManager::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    Object* const* cell = target->LifeCell().get();
    int n = 0;
    // By index: the callbacks that completing runs may add tweens (and so move the vectors).
    const std::size_t count = motions_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (motions_[i].target != cell) continue;  // ended tweens point elsewhere
        ++n;
        if (complete)
            Finish(i);
        else
            EndWithout(i);
    }
    return n;
}

int TweenManager::CountOf(const Object* target) const {
    if (!target) return 0;
    Object* const* cell = target->LifeCell().get();
    return static_cast<int>(
        std::count_if(motions_.begin(), motions_.end(), [&](const Motion& m) { return m.target == cell; }));
}

std::size_t TweenManager::activeCount() const {
    return motions_.size() - ended_;
}

void TweenManager::EndWithout(std::size_t index) {
    motions_[index].ended = true;
    motions_[index].target = &kNoTarget;
    ++ended_;
}

void TweenManager::Finish(std::size_t index) {
    Object* target = *motions_[index].target;
    EndWithout(index);
    if (!target) return;  // destroyed: nothing to set, and no callbacks
    Apply(motions_[index], extras_[index], target, 1);
    auto& pending = extras_[index].onComplete;
    if (pending.empty()) return;
    // Moved out first: the callbacks may add tweens, which can move both vectors.
    auto callbacks = std::move(pending);
    ++busy_;
    for (auto& fn : callbacks) Guarded("tween completion", fn);
    --busy_;
}

void TweenManager::AfterUpdate(float dt) {
    // A time scale of 0 holds every tween, those of no duration included.
    if (dt > 0) {
        ++busy_;
        const std::size_t count = motions_.size();  // tweens started by callbacks wait for the next step
        for (std::size_t i = 0; i < count; ++i) {
            Motion& m = motions_[i];
            Object* target = *m.target;
            if (!target) [[unlikely]] {  // ended, or its target destroyed
                if (!m.ended) EndWithout(i);
                continue;
            }
            m.elapsed += dt;
            const float u = m.elapsed * m.rate;
            if (u >= 1) [[unlikely]] {
                Finish(i);
            } else if (m.fast) [[likely]] {
                // The commonest tween without a detour: this loop is the cost of every tween in every frame.
                static_cast<Transform*>(target)->SetPosition(m.from + (m.to - m.from) * (u * (2 - u)));
            } else {
                Apply(m, extras_[i], target, Evaluate(m.ease, u));
            }
        }
        --busy_;
    }
    if (ended_ > 0 && busy_ == 0) Compact();
}

void TweenManager::Compact() {
    std::size_t w = 0;
    for (std::size_t r = 0; r < motions_.size(); ++r) {
        if (motions_[r].ended) continue;
        if (w != r) {
            motions_[w] = motions_[r];
            extras_[w] = std::move(extras_[r]);
        }
        ++w;
    }
    motions_.resize(w);
    extras_.resize(w);
    ended_ = 0;
}

// ---- Tween

bool Tween::active() const {
    TweenManager* m = manager();
    return m && m->IsActive(id_);
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (TweenManager* m = manager()) m->AddCallback(id_, std::move(fn));
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    if (TweenManager* m = manager()) m->SetEase(id_, ease);
    return *this;
}

void Tween::Kill(bool complete) {
    if (TweenManager* m = manager()) m->Kill(id_, complete);
}

}  // namespace engine
