/*
 * Keeps the program-wide choice of model source, falling back to the asset catalog's.
 */
#include "shell/ui/model_source.h"

#include "engine/catalog/catalog.h"
#include "shell/ui/catalog_model_source.h"

namespace {
// Not owned: a source that is set must outlive its use here or be cleared with null.
ModelSource* g_source = nullptr;
}  // namespace

ModelSource* ModelSource::Current() {
    if (g_source) return g_source;
    if (engine::catalog::AssetCatalog::Current()) return &CatalogModelSource::Default();
    return nullptr;
}

void ModelSource::SetCurrent(ModelSource* source) {
    g_source = source;
}
