/*
 * Registers the class table on the first call and gives each caller a new builder over the same
 * cached type record.
 */
#include "shell/ui/bind/game_utils_table.h"

engine::lua::ClassBuilder<GameUtilsTable> GameUtilsClass() {
    static engine::reflect::TypeInfo* table = nullptr;
    if (!table)
        table =
            &engine::lua::Class<GameUtilsTable>("GameUtils")
                 .Doc(
                     "Static helpers: tweens, animations, delayed callbacks, formatting, colours, the model "
                     "preview and web pictures.")
                 .info();
    return engine::lua::ClassBuilder<GameUtilsTable>(table);
}
