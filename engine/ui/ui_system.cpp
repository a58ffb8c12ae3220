#include "engine/ui/ui_system.h"

#include <limits>
#include <stdexcept>

#include "engine/core/errors.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_tree.h"

namespace engine {
namespace {

// Inclusive: rectangles that only touch count as overlapping, so rounding never lets a graphic
// move across one it shares an edge with.
bool Overlaps(const UIRect& a, const UIRect& b) {
    return a.x <= b.xMax() && b.x <= a.xMax() && a.y <= b.yMax() && b.y <= a.yMax();
}

UIRect Union(const UIRect& a, const UIRect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.xMax(), b.xMax()) - x0, std::max(a.yMax(), b.yMax()) - y0};
}

// Covers every pixel: for graphics whose shader may draw outside their triangles' rectangle.
constexpr float kHuge = std::numeric_limits<float>::max() / 4;
constexpr UIRect kEverywhere{-kHuge, -kHuge, 2 * kHuge, 2 * kHuge};

}  // namespace

UISystem::UISystem(RenderSystem& renderSystem) : rs_(renderSystem) {
    default_ = std::make_shared<Material>("UI/Default");
    default_->SetName("UI default material");
    uiShader_ = default_->shader();
    textShader_ = Shader::Find("UI/Text");
    overlay_ = rs_.AddOverlay(overlay_order::kUI, [this](gfx::Device& d) { Draw(d); });
}

UISystem::~UISystem() {
    rs_.RemoveOverlay(overlay_);
}

UISystem* UISystem::Current() {
    return SingleInstance<UISystem>::Current();
}

void UISystem::Draw(gfx::Device& device) {
    Prepare();
    Submit(device);
}

void UISystem::Prepare() {
    bool regroup = false;
    std::size_t n = 0;
    for (const ui_detail::CanvasLists* c : ui_detail::RefreshRoots()) {
        if (c->canvas->IsMarkedForDestroy()) continue;
        for (Graphic* g : c->graphics) {
            if (g->IsMarkedForDestroy() || !g->isActiveAndEnabled()) continue;
            if (n == items_.size()) items_.emplace_back();
            Item& it = items_[n++];
            bool done = false;
            Guarded("UI graphic", [&] {
                const bool rebuilt = g->UpdateGeometry();
                const std::shared_ptr<Material>& own = g->drawMaterial();
                const std::shared_ptr<Material>& m = own ? own : default_;
                done = true;
                if (it.graphic == g && !rebuilt && it.material == m) return;
                std::shared_ptr<Texture> tex = g->mainTexture();
                const UIMesh& mesh = g->geometry();
                const bool sameSlot = it.graphic == g && it.material == m && it.texture == tex &&
                                      it.bounds == g->geometryBounds() &&
                                      it.vertexCount == mesh.vertices.size() &&
                                      it.indexCount == mesh.indices.size();
                if (sameSlot && !regroup) {
                    // Same place in the same draw call: only the vertices change (a colour, a tint).
                    CopyGeometry(it);
                    return;
                }
                regroup = true;
                it.graphic = g;
                it.material = m;
                it.texture = std::move(tex);
                it.bounds = g->geometryBounds();
                it.vertexCount = mesh.vertices.size();
                it.indexCount = mesh.indices.size();
            });
            if (!done) {
                // A graphic that failed to build draws nothing until it builds again.
                it = Item{};
                regroup = true;
            }
        }
    }
    if (n != itemCount_) regroup = true;
    itemCount_ = n;
    if (regroup) Regroup();
}

void UISystem::CopyGeometry(const Item& item) {
    if (item.indexCount == 0) return;  // in no batch
    const UIMesh& from = item.graphic->geometry();
    UIMesh& to = batches_[item.batch].mesh;
    const auto base = static_cast<std::uint32_t>(item.vertexOffset);
    std::copy(from.vertices.begin(), from.vertices.end(),
              to.vertices.begin() + static_cast<std::ptrdiff_t>(item.vertexOffset));
    for (std::size_t i = 0; i < from.indices.size(); ++i) to.indices[item.indexOffset + i] = base + from.indices[i];
}

// Every graphic goes to the lowest depth at which it overlaps nothing of another look drawn before it
// (one above the highest such overlap); graphics of one look at one depth share a draw call, depths
// draw in turn. So two graphics that overlap keep their order, and only the order of graphics that
// cannot see each other changes.
void UISystem::Regroup() {
    groupCount_ = 0;
    for (std::size_t i = 0; i < itemCount_; ++i) {
        Item& it = items_[i];
        if (it.indexCount == 0) continue;
        const Material* m = it.material.get();
        const Texture* t = it.texture.get();
        // A shader of its own may move vertices: such a graphic keeps its place among all others.
        const bool known = m->shader() && (m->shader() == uiShader_ || m->shader() == textShader_);
        it.reach = known ? it.bounds : kEverywhere;
        const UIRect& box = it.reach;
        int depth = 0;
        for (std::size_t gi = 0; gi < groupCount_; ++gi) {
            const Group& g = groups_[gi];
            const int reach = g.depth + (g.material == m && g.texture == t ? 0 : 1);
            if (reach <= depth || !Overlaps(g.bounds, box)) continue;
            for (std::size_t member : g.members) {
                if (Overlaps(items_[member].reach, box)) {
                    depth = reach;
                    break;
                }
            }
        }
        Group* target = nullptr;
        for (std::size_t gi = 0; gi < groupCount_ && !target; ++gi) {
            Group& g = groups_[gi];
            if (g.depth == depth && g.material == m && g.texture == t) target = &g;
        }
        if (!target) {
            if (groupCount_ == groups_.size()) groups_.emplace_back();
            target = &groups_[groupCount_++];
            target->depth = depth;
            target->material = m;
            target->texture = t;
            target->bounds = box;
            target->members.clear();
        } else {
            target->bounds = Union(target->bounds, box);
        }
        target->members.push_back(i);
    }

    // Depth by depth, groups of one depth in the order they began. An insertion sort: few groups.
    order_.clear();
    for (std::size_t gi = 0; gi < groupCount_; ++gi) {
        std::size_t j = order_.size();
        order_.push_back(gi);
        for (; j > 0 && groups_[order_[j - 1]].depth > groups_[gi].depth; --j) order_[j] = order_[j - 1];
        order_[j] = gi;
    }

    batchCount_ = 0;
    for (std::size_t gi : order_) {
        const Group& g = groups_[gi];
        const Item& first = items_[g.members.front()];
        // Neighbouring groups of one look (one depth apart) draw as one.
        const bool join = batchCount_ > 0 && batches_[batchCount_ - 1].material == first.material &&
                          batches_[batchCount_ - 1].texture == first.texture;
        if (!join) {
            if (batchCount_ == batches_.size()) batches_.emplace_back();
            Batch& b = batches_[batchCount_++];
            b.material = first.material;
            b.texture = first.texture;
            b.mesh.Clear();
        }
        Batch& b = batches_[batchCount_ - 1];
        for (std::size_t member : g.members) {
            Item& it = items_[member];
            const UIMesh& mesh = it.graphic->geometry();
            it.batch = batchCount_ - 1;
            it.vertexOffset = b.mesh.vertices.size();
            it.indexOffset = b.mesh.indices.size();
            b.mesh.vertices.insert(b.mesh.vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
            const auto base = static_cast<std::uint32_t>(it.vertexOffset);
            for (auto index : mesh.indices) b.mesh.indices.push_back(base + index);
        }
    }
    // Batches no longer used let go of their materials and textures.
    for (std::size_t b = batchCount_; b < batches_.size(); ++b) {
        batches_[b].material.reset();
        batches_[b].texture.reset();
    }
    for (std::size_t i = itemCount_; i < items_.size(); ++i) items_[i] = Item{};
}

void UISystem::Submit(gfx::Device& device) {
    drawCalls_ = 0;
    for (std::size_t i = 0; i < batchCount_; ++i) {
        Batch& b = batches_[i];
        if (b.mesh.indices.empty()) continue;
        Material& m = *b.material;
        const Texture* bound = m.FindTexture(Material::MainTexId());
        if (b.texture && bound != b.texture.get())
            m.SetMainTexture(b.texture);
        else if (!b.texture && b.material == default_ && bound != Texture2D::White().get())
            default_->SetMainTexture(Texture2D::White());
        if (device.DrawGeometry(b.mesh.vertices, b.mesh.indices, m)) ++drawCalls_;
    }
}

}  // namespace engine
