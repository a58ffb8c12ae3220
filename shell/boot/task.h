// The task runner: asynchronous start-up work as tasks that report completion through a callback and
// progress as a fraction, so that the boot can run several pieces of work side by side and drive its
// loading bar. There is no failure state, no cancellation and no time limit: a task completes or it
// stays incomplete.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "shell/script/callbacks.h"

class BaseTask : public std::enable_shared_from_this<BaseTask> {
public:
    BaseTask() = default;
    virtual ~BaseTask() = default;

    std::vector<std::shared_ptr<BaseTask>> tasks;  // children, in the order they were added
    ACTION onComplete;                             // given to DoTask
    bool isComplete = false;

    // Children are added before DoTask; the list must not change while DoTask walks it.
    void AddTask(std::shared_ptr<BaseTask> task);

    // Stores `complete`. A bare task does nothing more and never completes.
    virtual void DoTask(ACTION complete);
    // 1.0 for a bare task.
    virtual float PercentComplete();
};

class FunctionTask : public BaseTask {
public:
    // `function` starts the work and calls the completion callback it is handed once the work is done.
    using Function = std::function<void(std::function<void()> done)>;
    explicit FunctionTask(Function function) : function_(std::move(function)) {}

    // Stores `complete` and calls the function (a task without one never completes). Each call of the
    // completion callback marks the task complete, then calls onComplete.
    void DoTask(ACTION complete) override;
    // 1.0 when complete, else 0.0.
    float PercentComplete() override;

private:
    Function function_;
};

class ParallelTask : public BaseTask {
public:
    ParallelTask() = default;

    // Starts every child in list order within this call, each with the same child-completion
    // callback; the group completes (and runs onComplete) whenever a report finds every child
    // complete. A child reporting again after that runs the group's completion again.
    void DoTask(ACTION complete) override;
    // The mean of the children's progress. A group without children reports 0.0: it can never
    // complete, so it never shows progress either.
    float PercentComplete() override;

private:
    void OnChildComplete();
};
