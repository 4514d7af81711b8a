// Fixture of the animation script tests: scripts built in code, loaded into an
// anm slot, and run frame by frame on sprites outside the manager's lists
// (children need the lists: those tests create through the manager).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"
#include "tools/format/anm_builder.h"

namespace sprt_test {

// Script variables.
inline constexpr int kI0 = 10000;
inline constexpr int kI1 = 10001;
inline constexpr int kI2 = 10002;
inline constexpr int kF0 = 10004;
inline constexpr int kF1 = 10005;
inline constexpr int kRandAngle = 10010;  // [-pi, pi]
inline constexpr int kRandUnit = 10011;   // [0, 1]
inline constexpr int kRandInt = 10022;    // [0, 65536)

inline AnmOperand IntVar(int id) {
    return AnmScript::Var(id);
}
inline AnmOperand FloatVar(int id) {
    return AnmScript::FloatVar(id);
}

class ScriptTest : public SpriteTest {
  protected:
    static constexpr int kSlot = 5;

    // The scripts in one file of a 64x64 picture: rectangle 0 the whole
    // picture, 1..16 its 16x16 cells.
    SprtGroupInf* Load(std::vector<AnmScript> scripts, int slot = kSlot) {
        AnmEntry entry = PictureEntry(64, 64);
        entry.AddSpriteGrid(4, 4, 16, 16);
        for (AnmScript& s : scripts) entry.AddScript(std::move(s));
        AnmFile file;
        file.Add(std::move(entry));
        group_ = LoadAnm(slot, "script" + std::to_string(slot) + ".anm", file);
        return group_;
    }
    SprtGroupInf* Load(AnmScript script) { return Load(std::vector<AnmScript>{std::move(script)}); }

    // A sprite outside the lists with script n's template, not yet run.
    SprtInf& Prepare(int n = 0) {
        SprtInf& s = sprites_.emplace_back();
        s.Reset();
        if (group_ != nullptr) group_->CopyTemplate(&s, n);
        return s;
    }
    // The same after its first frame.
    SprtInf& Start(int n = 0) {
        SprtInf& s = Prepare(n);
        s.RunScript();
        return s;
    }
    // Runs `frames` frames; the last frame's answer.
    static int Run(SprtInf& s, int frames = 1) {
        int result = 0;
        for (int i = 0; i < frames; ++i) result = s.RunScript();
        return result;
    }

    SprtGroupInf* group_ = nullptr;
    std::deque<SprtInf> sprites_;
};

}  // namespace sprt_test
