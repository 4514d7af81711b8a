/*
 * Runs the manual as a state machine stepped once a frame by Calc. The index picks a page with the
 * cursor, LoadPage asks loader_ for that page's picture, and ShowPage puts it into one texture
 * that the pages share, so a page turn has to go through loading again. SetSubState restarts the
 * timer that serves as input delay, turn time and closing time. Once finished is set the task does
 * nothing more about its own removal and waits for its owner.
 */
#include "menu/manual.h"

#include <cstdio>

#include "core/memctrl.h"
#include "core/pad.h"
#include "menu/menuinput.h"

void helpShowPicture(SprtGroupTexInf* texture, const uint8_t* data, int size) {
    if (texture == nullptr) return;
    texture->ClearTexture();
    // Null data or a size of 0 ends here with the texture already cleared, which is how a page
    // without a picture comes out empty.
    if (data != nullptr && size > 0 && g_sprtCtrl != nullptr)
        g_sprtCtrl->ReloadTextureImage(texture, data, size, 0, 0, 0);
}

HelpInf* HelpInf::Create() {
    return taskCreate<HelpInf>(MEM_TAG(HelpInf));
}

HelpInf::HelpInf() {
    instance_ = this;
}

HelpInf::~HelpInf() {
    // The loader was started with this task and its anim slot, so it is stopped before the sprites
    // and the slot go.
    loader_.Stop();
    RemoveFuncs();
    for (SprtID& s : sprites) s.Delete();
    if (g_sprtCtrl != nullptr) g_sprtCtrl->ReleaseAnim(kSlot);
    // A newer manual may have taken over instance_ by now; its pointer must survive this
    // destructor.
    if (instance_ == this) instance_ = nullptr;
}

int HelpInf::Init() {
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&HelpInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&HelpInf::Draw>::Call, this));
    loader_.Start(this, kSlot, kFile);
    timer.Set(0);
    state = kStarting;
    return 0;
}

std::string HelpInf::PageFileName(int page) {
    char name[128];
    std::snprintf(name, sizeof name, "help_%.2d.png", page + 1);
    return name;
}

// Restarting the timer here gives every sub-state its own count from 0; assigning subState
// directly would carry the old count into the next delay.
void HelpInf::SetSubState(int n) {
    subState = n;
    timer.Set(0);
}

void HelpInf::CreateSprite(int n) {
    SprtGroupInf* group = loader_.Group();
    if (group == nullptr || n < 0 || n >= kSprites) return;
    // Index entries and the page sprite are created again on each showing, so the previous one is
    // dropped first. A bad n or a group that is not there yet returns above and leaves the old
    // sprite alone.
    sprites[n].Delete();
    // The owner's x is read at creation only; changing it later does not move sprites that already
    // exist.
    const FVector at{x, 0.0f, 0.0f};
    group->CreateSprtEx(&sprites[n], kGroupName, n, &at, 0.0f, -1, kMenuSpriteOverlay);
}

// The index entries, the current one lit.
void HelpInf::ShowIndex() {
    for (int n = 0; n < kPages; ++n) {
        // Sprite n belongs to page n, so the entries use sprites 0 to 8 and stay clear of
        // kPageSprite, 13.
        CreateSprite(n);
        sprites[n].InterruptNow(cursor.IsCurrent(n) ? 2 : 3);
    }
}

int HelpInf::Calc() {
    if (loader_.Failed()) {
        // Nothing to show: closed at once.
        finished = 1;
        return kFuncNext;
    }
    switch (state) {
        case kStarting:
            state = kRunning;
            break;
        case kRunning:
            switch (subState) {
                case kSetUp:
                    // The count goes in before the position because SetCurrent clamps against it.
                    cursor.SetCount(kPages);
                    cursor.SetCurrent(0);
                    cursor.SetWrap(1);
                    ShowIndex();
                    if (SprtGroupTexInf* t = pageTexture(loader_.Group(), kPageTexture))
                        t->ClearTexture();
                    SetSubState(kIndex);
                    // The timer was just restarted, so this call returns at its delay check;
                    // buttons count from frame 20 on.
                    RunIndex();
                    break;
                case kIndex:
                    RunIndex();
                    break;
                case kLoading:
                    // No buttons are read while a page loads; the sub-state ends only when the
                    // loader reports done.
                    if (loader_.Done()) ShowPage();
                    break;
                case kPage:
                    RunPage();
                    break;
                case kTurning:
                    // The old page gets 20 frames for its turning animation before LoadPage starts
                    // on the next picture.
                    if (timer.current >= kInputDelay) LoadPage();
                    break;
                default:
                    break;
            }
            break;
        case kClosing:
            if (timer.current >= kCloseFrames) finished = 1;
            break;
        default:
            break;
    }
    timer.Tick();
    return kFuncNext;
}

void HelpInf::RunIndex() {
    // Moves do not restart the timer, so the delay holds only after entering the index, not
    // between steps.
    if (timer.current < kInputDelay) return;
    cursor.SavePrevious();
    if (menu::MovePressed(kButtonUp)) cursor.Prev();
    if (menu::MovePressed(kButtonDown)) cursor.Next();
    // Up and down in the same frame cancel out and make no sound. Up on page 0 wraps to 8.
    if (cursor.Changed()) {
        menu::PlaySound(menu::kSoundMove);
        for (int n = 0; n < kPages; ++n) sprites[n].InterruptNow(cursor.IsCurrent(n) ? 2 : 3);
    }
    if (menu::Confirm()) {
        menu::PlaySound(menu::kSoundConfirm);
        LoadPage();
    } else if (menu::Cancel()) {
        menu::PlaySound(menu::kSoundCancel);
        for (int n = 0; n < kPages; ++n) sprites[n].Interrupt(1);
        state = kClosing;
        // Calc looks only at state while closing, so this call matters for the timer: the 30
        // closing frames count from here.
        SetSubState(kSetUp);
    }
}

void HelpInf::LoadPage() {
    SetSubState(kLoading);
    // The cursor must already stand on the wanted page, as the file name comes from it: position 8
    // loads "help_09.png".
    loader_.LoadFile(PageFileName(cursor.GetCurrent()));
    for (int n = 0; n < kPages; ++n) sprites[n].Interrupt(1);
}

void HelpInf::ShowPage() {
    SetSubState(kLoaded);
    int size = 0;
    // Take hands the buffer over, so it is freed below once the picture is in the texture. The
    // sprite comes last and so never shows the previous page's picture.
    uint8_t* data = loader_.Take(&size);
    helpShowPicture(pageTexture(loader_.Group(), kPageTexture), data, size);
    MemCtrlInf::Free(data);
    CreateSprite(kPageSprite);
    SetSubState(kPage);
}

void HelpInf::RunPage() {
    if (timer.current < kInputDelay) return;
    const int page = cursor.GetCurrent();
    // Pages turn once per press and do not wrap.
    if (menu::Pressed(kButtonDown) && page < kPages - 1) {
        SetSubState(kTurning);
        menu::PlaySound(menu::kSoundConfirm);
        // The cursor follows the page, so LoadPage finds the right file after the turn and the
        // index later lights the page last read.
        cursor.SetCurrent(page + 1);
        sprites[kPageSprite].InterruptNow(7);
    } else if (menu::Pressed(kButtonUp) && page > 0) {
        SetSubState(kTurning);
        menu::PlaySound(menu::kSoundConfirm);
        cursor.SetCurrent(page - 1);
        sprites[kPageSprite].InterruptNow(8);
    } else if (menu::Confirm() || menu::Cancel()) {
        menu::PlaySound(menu::kSoundCancel);
        SetSubState(kIndex);
        sprites[kPageSprite].Interrupt(1);
        // LoadPage sent the entries away, so they are created anew.
        ShowIndex();
    }
}
