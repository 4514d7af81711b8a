// The title's notice gate and its manual screen.
#include "game/score.h"
#include "menu/manual.h"
#include "menu/notice.h"
#include "menu/title.h"

namespace {

constexpr int kSpriteManualFrame = 45;
constexpr float kManualPageX = 192.0f;

}  // namespace

// Pending notices open one after another before the menu takes keys again;
// while one shows the menu ignores every button.
bool TitleInf::RunNoticeGate() {
    if (NoticeInf* notice = NoticeInf::GetInstance()) {
        if (!notice->Finished()) return true;
        taskDelete(notice);
    }
    if (g_score == nullptr) return false;
    const int id = g_score->PopUnlock();
    if (id < 0) return false;
    NoticeInf::Create(id);
    return true;
}

void TitleInf::RunManual() {
    switch (subState) {
        case 0:
            CreateBackdrop();
            CreateSprite(kSpriteManualFrame);
            if (HelpInf* help = HelpInf::Create()) help->x = kManualPageX;
            SetSubState(1);
            break;
        case 1: {
            HelpInf* help = HelpInf::GetInstance();
            if (help != nullptr && !help->Finished()) break;
            CloseBackdrop();
            CloseSprite(kSpriteManualFrame);
            SetState(kMainMenu);
            mainCursor.Pop();
            if (help != nullptr) taskDelete(help);
            break;
        }
        default:
            break;
    }
}
