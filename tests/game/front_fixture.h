// The side panel on the demo panel and logo files and a dialogue file of the
// test's own, with every outside call the dialogue makes recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/pad.h"
#include "game/front.h"
#include "game/gamestate.h"
#include "game/msg.h"
#include "game/stage.h"
#include "support/play_status.h"
#include "support/sprite_fixture.h"
#include "tools/demo/demo_front.h"
#include "tools/format/msg_builder.h"

// Scripts 0..21 of a text file: 20 and 21 are the dialogue lines.
inline AnmFile TextAnm() {
    std::vector<AnmScript> scripts;
    for (int n = 0; n < 22; ++n) scripts.push_back(ShowScript());
    return PictureFile(std::move(scripts));
}

struct Print {
    int line;
    int font;
    int x, y;
    std::string text;
    std::function<void()> done;
};

class FrontTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        ResetPlayStatus();
        savedMsg_ = msgHooks();
        savedFront_ = frontHooks();
        MsgHooks& h = msgHooks();
        h.postJob = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        h.print = [this](SprtInf* line, uint32_t, uint32_t, int font, int x, int y,
                         std::function<void()> done, const std::string& text) {
            prints.push_back({LineOf(line), font, x, y, text, std::move(done)});
        };
        h.playSE = [this](int id) { sounds.push_back(id); };
        h.bgmPlay = [this](int track, int heard) { music.push_back(track * 100 + heard); };
        h.bgmFadeOut = [this](float s) { fades.push_back(s); };
        h.stageClear = [this] { ++stageClears; };
        h.clearPlay = [this] { ++clears; };
        FrontHooks& f = frontHooks();
        f.cardFlags = [this] { return cardFlags; };
        f.stageEnd = [this] { ++stageEnds; };
        f.openGameOverMenu = [this] { ++gameOverMenus; };
        input = g_inputState[InputInf::kRecordPlayer1];
        *input = InputStateInf{};
        LoadAnm(0, "text.anm", TextAnm());
        LoadAnm(FrontInf::kPanelSlot, "fronttr.anm", DemoFrontAnm());
        LoadAnm(FrontInf::kLogoSlot, "st01logo.anm", DemoStageLogoAnm());
    }
    void TearDown() override {
        FrontInf::Destroy();
        msgHooks() = savedMsg_;
        frontHooks() = savedFront_;
        *input = InputStateInf{};
        SpriteTest::TearDown();
    }

    // The panel on a dialogue file of these scripts (row 1, first character, stone 0).
    FrontInf* Panel(std::vector<MsgScript> scripts) {
        MsgFile file;
        for (MsgScript& s : scripts) file.Add(std::move(s));
        AddFile("st01a0.msg", file.Build());
        ReloadLogo();
        front = FrontInf::Create(stageGetRow(1));
        return front;
    }
    // Script 0 running, after its first frame.
    MsgInf* Run(MsgScript script) {
        script.End(0xFFFF);
        EXPECT_NE(Panel({std::move(script)}), nullptr) << g_log.Text();
        if (front == nullptr) return nullptr;
        front->StartMsg(0);
        front->Calc();
        return front->GetMsg();
    }
    // A panel leaving the game (or failing) releases the logo file, which the
    // game's set-up would load on its own thread.
    void ReloadLogo() {
        if (manager->Group(FrontInf::kLogoSlot) == nullptr)
            LoadAnm(FrontInf::kLogoSlot, "st01logo.anm", DemoStageLogoAnm());
    }
    // Live sprites of the logo slot's file, of one script or (-1) of any.
    int LogoSprites(int script = -1) const {
        const SprtGroupInf* logo = manager->Group(FrontInf::kLogoSlot);
        int n = 0;
        for (LinkInf<SprtInf*>* list : {&manager->ListSet()->main, &manager->ListSet()->overlay}) {
            for (LinkInf<SprtInf*>* l = list->next; l != list; l = l->next) {
                const SprtInf* s = l->item;
                if (logo != nullptr && s->GetGroup() == logo &&
                    (script < 0 || s->scriptId == script))
                    ++n;
            }
        }
        return n;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) front->Calc();
    }
    void RunJobs() {
        std::vector<std::function<void()>> now;
        now.swap(jobs);
        for (auto& j : now) j();
    }
    int LineOf(SprtInf* s) const {
        MsgInf* m = front != nullptr ? front->GetMsg() : nullptr;
        for (int i = 0; m != nullptr && i < MsgInf::kLines; ++i)
            if (m->lineSprites[i].GetSprt() == s) return i;
        return -1;
    }
    void Hold(uint32_t buttons, uint32_t frames) {
        input->gameHeld = buttons;
        input->gameHoldCount[0] = frames;
    }

    FrontInf* front = nullptr;
    InputStateInf* input = nullptr;
    std::vector<std::function<void()>> jobs;
    std::vector<Print> prints;
    std::vector<int> sounds, music;
    std::vector<float> fades;
    int stageClears = 0, clears = 0, stageEnds = 0, gameOverMenus = 0;
    uint32_t cardFlags = 0;

  private:
    MsgHooks savedMsg_;
    FrontHooks savedFront_;
};
