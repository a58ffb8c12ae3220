/*
 * Drives function tasks, parallel groups and the bare base task through DoTask, and checks the
 * completion callback, isComplete and PercentComplete. A FunctionTask hands its work a callback to
 * report with; Manual stores that callback, so a test decides when and in which order children
 * finish. The callback exists only once the task has been started, so DoTask on the group has to
 * come before done.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "shell/boot/task.h"

namespace {

// A function task whose work finishes when the test says so.
struct Manual {
    // Empty until the task is started, so it also shows whether a group ever reached this child.
    std::function<void()> done;
    // The work captures this, so a Manual must not be moved or copied while its task can still be
    // started.
    std::shared_ptr<FunctionTask> task =
        std::make_shared<FunctionTask>([this](std::function<void()> d) { done = std::move(d); });
};

}  // namespace

TEST(TaskRunner, GroupCompletesOnceAfterTheLastChildInAnyOrder) {
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    for (const auto& order : orders) {
        Manual m[3];
        ParallelTask group;
        for (auto& x : m) group.AddTask(x.task);
        int calls = 0;
        bool completeWhenCalled = false;
        group.DoTask([&] {
            ++calls;
            // Read inside the callback: the group has to set isComplete before it calls out.
            completeWhenCalled = group.isComplete;
        });
        EXPECT_FLOAT_EQ(group.PercentComplete(), 0.0f);
        m[order[0]].done();
        EXPECT_FLOAT_EQ(group.PercentComplete(), 1.0f / 3.0f);
        m[order[1]].done();
        EXPECT_EQ(calls, 0);
        m[order[2]].done();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(completeWhenCalled);
        EXPECT_FLOAT_EQ(group.PercentComplete(), 1.0f);
        // No guard: a child reporting again runs the group's completion again.
        m[order[0]].done();
        EXPECT_EQ(calls, 2);
    }
}

TEST(TaskRunner, SynchronousWorkCompletesInsideDoTask) {
    auto sync = [] { return std::make_shared<FunctionTask>([](std::function<void()> d) { d(); }); };
    auto single = sync();
    single->DoTask(nullptr);  // an empty completion callback is allowed
    EXPECT_TRUE(single->isComplete);

    ParallelTask group;
    group.AddTask(sync());
    group.AddTask(sync());
    bool done = false;
    group.DoTask([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(group.isComplete);
}

TEST(TaskRunner, ProgressOfNestedGroupsAndDegenerateTasks) {
    auto complete = std::make_shared<FunctionTask>([](std::function<void()> d) { d(); });
    Manual a, b;
    b.task->isComplete = true;  // one of the inner two is complete
    auto inner = std::make_shared<ParallelTask>();
    inner->AddTask(a.task);
    inner->AddTask(b.task);
    ParallelTask outer;
    outer.AddTask(complete);
    outer.AddTask(inner);
    outer.DoTask(nullptr);
    // A group reports the mean of its direct children: inner is (0 + 1) / 2 = 0.5, so outer is (1
    // + 0.5) / 2 = 0.75. Counting the three leaves alike would give 2 / 3.
    EXPECT_FLOAT_EQ(outer.PercentComplete(), 0.75f);

    FunctionTask none(nullptr);
    bool called = false;
    none.DoTask([&] { called = true; });
    EXPECT_FALSE(none.isComplete);
    EXPECT_FALSE(called);
    EXPECT_FLOAT_EQ(none.PercentComplete(), 0.0f);

    // The base task reports full progress while isComplete stays false, so progress alone does not
    // tell that a task has finished.
    BaseTask bare;
    bare.DoTask([&] { called = true; });
    EXPECT_FLOAT_EQ(bare.PercentComplete(), 1.0f);
    EXPECT_FALSE(bare.isComplete);
    EXPECT_FALSE(called);

    // With no children nothing ever reports, so the callback stays uncalled. Progress is a plain
    // 0, not the NaN that 0 / 0 would give.
    ParallelTask empty;
    empty.DoTask([&] { called = true; });
    EXPECT_FLOAT_EQ(empty.PercentComplete(), 0.0f);
    EXPECT_FALSE(empty.isComplete);
    EXPECT_FALSE(called);
}

TEST(TaskRunner, AnErrorInAChildStopsTheLoopAndReachesTheCaller) {
    Manual first;
    auto thrower = std::make_shared<FunctionTask>([](std::function<void()>) { throw std::runtime_error("no"); });
    Manual after;
    ParallelTask group;
    group.AddTask(first.task);
    group.AddTask(thrower);
    group.AddTask(after.task);
    EXPECT_THROW(group.DoTask(nullptr), std::runtime_error);
    EXPECT_TRUE(first.done);
    EXPECT_FALSE(after.done);  // never started
}

TEST(TaskRunner, CompletionAfterTheGroupIsGoneDoesNothing) {
    Manual m;
    auto group = std::make_shared<ParallelTask>();
    group->AddTask(m.task);
    bool called = false;
    group->DoTask([&] { called = true; });
    // The test drops its only reference to the group but keeps the child, whose completion must
    // then not reach into the destroyed group.
    group.reset();
    m.done();  // the child still exists (held by the test); the group does not
    EXPECT_TRUE(m.task->isComplete);
    EXPECT_FALSE(called);
}
