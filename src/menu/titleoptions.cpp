// The title's options state: the options menu runs as a task of its own
// while the title waits for it to go.
#include "menu/options.h"
#include "menu/title.h"

namespace {

constexpr FVector kOptionsOrigin{140.0f, 80.0f, 0.0f};
constexpr int kLogoSprite = 0;

}  // namespace

void TitleInf::RunOptions() {
    switch (subState) {
        case 0:
            OptionTaskInf::Create(kOptionsOrigin);
            SetSubState(1);
            break;
        case 1:
            if (OptionTaskInf::GetInstance() != nullptr) break;
            mainCursor.Pop();
            SetState(kMainMenu);
            InterruptSpriteNow(kLogoSprite, 2);
            break;
        default:
            break;
    }
}
