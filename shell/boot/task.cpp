/*
 * Runs start-up work as a tree in which completion travels upward: a finished child sets its flag
 * and calls onComplete, and a parallel group then looks at all its children again. Progress is
 * pulled the other way, each group asking its children.
 */
#include "shell/boot/task.h"

namespace {

// A callback bound to `task` that does nothing once the task is gone. Tasks held outside a shared
// pointer (plain members) are bound directly; their holder outlives the work.
template <class T, class Fn>
std::function<void()> BindSelf(T* task, Fn fn) {
    // Empty for a task that no shared pointer owns, so expiry here means a plain member, not a
    // destroyed task.
    std::weak_ptr<BaseTask> weak = task->weak_from_this();
    if (weak.expired()) return [task, fn] { fn(task); };
    return [weak, fn] {
        if (auto self = weak.lock()) fn(static_cast<T*>(self.get()));
    };
}

}  // namespace

void BaseTask::AddTask(std::shared_ptr<BaseTask> task) {
    tasks.push_back(std::move(task));
}

void BaseTask::DoTask(ACTION complete) {
    onComplete = std::move(complete);
}

float BaseTask::PercentComplete() {
    return 1.0f;
}

void FunctionTask::DoTask(ACTION complete) {
    onComplete = std::move(complete);
    if (!function_) return;
    function_(BindSelf(this, [](FunctionTask* self) {
        // Set before the callback, because the parent group reads this flag there and would
        // otherwise still count this child as unfinished.
        self->isComplete = true;
        if (self->onComplete) self->onComplete();
    }));
}

float FunctionTask::PercentComplete() {
    return isComplete ? 1.0f : 0.0f;
}

void ParallelTask::DoTask(ACTION complete) {
    onComplete = std::move(complete);
    auto childDone = BindSelf(this, [](ParallelTask* self) { self->OnChildComplete(); });
    for (auto& child : tasks) child->DoTask(childDone);
}

void ParallelTask::OnChildComplete() {
    for (auto& child : tasks)
        if (!child->isComplete) return;
    isComplete = true;
    if (onComplete) onComplete();
}

float ParallelTask::PercentComplete() {
    if (tasks.empty()) return 0.0f;
    float sum = 0.0f;
    for (auto& child : tasks) sum += child->PercentComplete();
    return sum / static_cast<float>(tasks.size());
}
