/*
 * Builds one entry with a white 8 by 8 square and identical scripts; each label's code ends in its
 * own wait, so an interrupt does not run on into the next label's store.
 */
#include "tools/demo/stone_menu_anm.h"

#include <utility>

#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

namespace {

constexpr int kSize = 8;

}  // namespace

AnmFile StoneMenuAnmFile() {
    AnmEntry entry = AnmEntry::Embedded(SolidImage(kSize, kSize, 0xFFFFFFFFu));
    entry.AddSprite(0, 0, kSize, kSize);
    for (int n = 0; n < kStoneMenuScripts; ++n) {
        AnmScript s;
        s.Sprite(0, 0).Wait(0);
        for (int i = 1; i <= kStoneMenuLastInterrupt; ++i) {
            s.InterruptLabel(0, i).SetInt(0, AnmScript::Var(kI0), i).Wait(0);
        }
        entry.AddScript(std::move(s));
    }
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}
