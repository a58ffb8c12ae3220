#include "engine/ui/ui_system.h"

#include <stdexcept>

#include "engine/core/errors.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/hierarchy.h"

namespace engine {

UISystem::UISystem(RenderSystem& renderSystem) : rs_(renderSystem) {
    default_ = std::make_shared<Material>("UI/Default");
    default_->SetName("UI default material");
    overlay_ = rs_.AddOverlay(overlay_order::kUI, [this](gfx::Device& d) { Draw(d); });
}

UISystem::~UISystem() {
    rs_.RemoveOverlay(overlay_);
}

UISystem* UISystem::Current() {
    return SingleInstance<UISystem>::Current();
}

void UISystem::Flush(gfx::Device& device) {
    if (!batch_.indices.empty() && batchMaterial_) {
        const Texture* bound = batchMaterial_->FindTexture(Material::MainTexId());
        if (batchTexture_ && bound != batchTexture_.get())
            batchMaterial_->SetMainTexture(batchTexture_);
        else if (!batchTexture_ && batchMaterial_ == default_)
            default_->SetMainTexture(Texture2D::White());
        if (device.DrawGeometry(batch_.vertices, batch_.indices, *batchMaterial_)) ++drawCalls_;
    }
    batch_.Clear();
    batchMaterial_.reset();
    batchTexture_.reset();
}

void UISystem::Draw(gfx::Device& device) {
    drawCalls_ = 0;
    for (Canvas* canvas : Canvas::RootCanvases()) {
        ui_detail::ForEachGraphic(*canvas, [&](Graphic& g) {
            scratch_.Clear();
            std::shared_ptr<Material> mat;
            std::shared_ptr<Texture> tex;
            Guarded("UI graphic", [&] {
                g.Populate(scratch_);
                mat = g.materialForRendering();
                tex = g.mainTexture();
            });
            if (scratch_.indices.empty()) return;
            if (!mat) mat = default_;
            if (mat != batchMaterial_ || tex != batchTexture_) {
                Flush(device);
                batchMaterial_ = mat;
                batchTexture_ = tex;
            }
            const auto base = static_cast<std::uint32_t>(batch_.vertices.size());
            batch_.vertices.insert(batch_.vertices.end(), scratch_.vertices.begin(), scratch_.vertices.end());
            for (auto i : scratch_.indices) batch_.indices.push_back(base + i);
        });
    }
    Flush(device);
}

}  // namespace engine
