#include "engine/catalog/handle.h"

#include "engine/core/engine.h"
#include "engine/core/errors.h"

namespace engine::catalog {

std::vector<Object*> AsyncOperationHandle::Results() const {
    std::vector<Object*> out;
    if (!IsValid()) return out;
    for (auto& r : s_->results)
        if (Object* o = r.Get()) out.push_back(o);
    return out;
}

Scene* AsyncOperationHandle::SceneResult() const {
    if (!IsValid() || !s_->scene) return nullptr;
    // The engine may have unloaded the scene since; never hand out a pointer to a scene that is gone.
    if (Engine* e = Engine::Current())
        for (Scene* sc : e->loadedScenes())
            if (sc == s_->scene && sc->handle() == s_->sceneHandle) return sc;
    return nullptr;
}

void AsyncOperationHandle::Completed(CompletionCallback cb) const {
    if (!cb || !IsValid()) return;
    if (s_->done) {
        AsyncOperationHandle self(*this);
        Guarded("catalog completion (" + s_->what + ")", [&] { cb(self); });
        return;
    }
    s_->callbacks.push_back(std::move(cb));
}

void AsyncOperationHandle::Finally(std::function<void()> fn) const {
    if (!fn || !s_) return;
    if (s_->done) {
        Guarded("catalog (" + s_->what + ")", fn);
        return;
    }
    s_->finally.push_back(std::move(fn));
}

void AsyncOperationHandle::ActivateScene() const {
    if (!IsValid() || !s_->activate) return;
    auto fn = std::move(s_->activate);
    s_->activate = nullptr;
    fn();
}

void AsyncOperationHandle::Release() const {
    if (!IsValid()) return;
    if (--s_->refs > 0) return;
    s_->released = true;
    s_->callbacks.clear();
    s_->activate = nullptr;
    // An operation still running gives its holdings back when it finishes (see AssetCatalog).
    if (s_->done && s_->onRelease) {
        auto fn = std::move(s_->onRelease);
        s_->onRelease = nullptr;
        fn();
    }
}

}  // namespace engine::catalog
