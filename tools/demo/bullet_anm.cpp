/*
 * Puts together a sprite file in memory: one white picture, its sprites, then its scripts in
 * number order, each from the caller's map or the generic fallback.
 */
#include "tools/demo/bullet_anm.h"

#include <utility>

#include "tools/format/anm_ops.h"
#include "tools/format/image_builder.h"

AnmScript BulletGenericScript() {
    AnmScript s;
    s.Sprite(0, 0)
        .Wait(0)
        .InterruptLabel(0, 2)
        .Return(0)
        .InterruptLabel(0, 1)
        .Delete(2)
        .InterruptLabel(0, -1)
        .SetInt(0, AnmScript::Var(kI0), 1)
        .Wait(0);
    return s;
}

AnmFile BulletAnmFile(const BulletAnmOptions& options) {
    AnmEntry entry =
        AnmEntry::Embedded(SolidImage(options.imageWidth, options.imageHeight, 0xFFFFFFFFu));
    const float w = static_cast<float>(options.imageWidth);
    const float h = static_cast<float>(options.imageHeight);
    // Every sprite spans the full picture, so image numbers differ only by index.
    for (int i = 0; i < options.imageCount; ++i) entry.AddSprite(0, 0, w, h);
    for (int n = 0; n < options.scriptCount; ++n) {
        // Keys in options.scripts outside 0..scriptCount - 1 are never looked up.
        auto it = options.scripts.find(n);
        entry.AddScript(it != options.scripts.end() ? it->second : BulletGenericScript());
    }
    AnmFile file;
    file.Add(std::move(entry));
    return file;
}
