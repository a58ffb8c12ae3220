#include "app/start_scene.h"

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "shell/boot/task.h"
#include "shell/diag/fps_updater.h"

namespace {

// Stands in for the boot component until the services exist: three tasks that finish after a
// while, the loading bar at half their progress, as the real boot shows it.
class DemoBoot : public engine::Behaviour {
public:
    engine::Ref<engine::Image> bar;
    StartSceneReport* report = nullptr;

    void Start() override {
        engine::log::Info("Launcher:Start");
        const char* names[] = {"scripts", "config", "message"};
        float delays[] = {0.2f, 0.5f, 0.8f};
        for (int i = 0; i < 3; ++i) {
            std::string name = names[i];
            float delay = delays[i];
            group_->AddTask(std::make_shared<FunctionTask>([this, name, delay](std::function<void()> done) {
                StartCoroutine(Finish(name, delay, std::move(done)));
            }));
        }
        group_->DoTask([this] {
            engine::log::Info("start-up tasks complete");
            if (report) report->tasksComplete = true;
        });
    }

    void Update() override {
        if (!group_->isComplete && bar) bar->SetFillAmount(group_->PercentComplete() * 0.5f);
        if (group_->isComplete && bar) bar->SetFillAmount(group_->PercentComplete() * 0.5f);
        if (report && bar) report->loadingBar = bar->fillAmount();
    }

private:
    engine::Co Finish(std::string name, float delay, std::function<void()> done) {
        co_await engine::WaitSeconds(delay);
        engine::log::Info("task " + name + " done");
        if (report) ++report->taskCompletions;
        done();
    }

    std::shared_ptr<ParallelTask> group_ = std::make_shared<ParallelTask>();
};

}  // namespace

void BuildStartScene(engine::Engine& e, StartSceneReport* report) {
    e.LoadScene("Start", engine::LoadSceneMode::Single, [&](engine::Scene& s) {
        engine::GameObject* ui = s.CreateGameObject("UI");
        engine::GameObject* barObject = s.CreateGameObject("loadingFillBar");
        barObject->transform()->SetParent(ui->transform());
        auto* bar = barObject->AddComponent<engine::Image>();
        bar->type = engine::Image::Type::Filled;
        bar->SetFillAmount(0);

        engine::GameObject* fps = s.CreateGameObject("FPSCanvas");
        auto* text = fps->AddComponent<engine::Text>();
        fps->AddComponent<FpsUpdater>()->fpsText = text;

        engine::GameObject* boot = s.CreateGameObject("Launcher");
        auto* demo = boot->AddComponent<DemoBoot>();
        demo->bar = bar;
        demo->report = report;
    });
}
