/*
 * Shows one notice and closes it on confirm. Calc spends a frame in kStarting, builds the page
 * through SetUp on the next, then waits for the button and counts out the closing frames before it
 * sets finished. SetUp takes the lines from TextsOf and has Print put them on sprites it has just
 * created. pageScreensDelete removes a notice or a manual that is still open.
 */
#include "menu/notice.h"

#include "core/log.h"
#include "core/memctrl.h"
#include "core/pad.h"
#include "menu/manual.h"
#include "menu/menuinput.h"
#include "menu/stonemenu.h"
#include "platform/cp932.h"

NoticeInf::Texts NoticeInf::TextsOf(int id) {
    if (id == 0) return {"no notice", "no notice"};
    if (id < 0 || id > kLastId) return {};
    const StoneMenuInf* stones = StoneMenuInf::GetInstance();
    // Ids count from 1 and stones from 0, so notice 4 names stone 3. Without a stone menu the name
    // is empty and the brackets close on nothing.
    const std::string name = stones != nullptr ? stones->GetName(id - 1) : std::string();
    // The name is joined unconverted between converted pieces, so GetName has to return code page
    // 932.
    return {plat::Utf8ToCp932("追加の『") + name + plat::Utf8ToCp932("』を入手した"),
            plat::Utf8ToCp932(" 拡散石、集中石、支援石に装備可能 ")};
}

NoticeInf* NoticeInf::Create(int id) {
    return taskCreate<NoticeInf>(MEM_TAG(NoticeInf), id);
}

NoticeInf::NoticeInf() {
    instance_ = this;
}

NoticeInf::~NoticeInf() {
    // The loader works for this task and its slot and has to stop before either goes.
    loader_.Stop();
    RemoveFuncs();
    for (SprtID& s : sprites) s.Delete();
    extraSprite.Delete();
    if (g_sprtCtrl != nullptr) {
        g_sprtCtrl->ReleaseAnim(kSlot);
        g_sprtCtrl->ReleaseAnim(kSpareSlot);
    }
    if (instance_ == this) instance_ = nullptr;
}

int NoticeInf::Init(int id) {
    noticeId = id;
    AttachCalc(funcAddCalcDisabled(kCalcPriority, &FuncThunk<&NoticeInf::Calc>::Call, this));
    AttachDraw(funcAddDrawDisabled(kDrawPriority, &FuncThunk<&NoticeInf::Draw>::Call, this));
    loader_.Start(this, kSlot, kFile);
    timer.Set(0);
    state = kStarting;
    return 0;
}

void NoticeInf::Print(int sprite, int font, const std::string& text) {
    SprtInf* s = sprites[sprite].GetSprt();
    // An id without texts arrives here with empty strings and leaves its sprite as created.
    if (s == nullptr || g_sprtCtrl == nullptr || text.empty()) return;
    g_sprtCtrl->TextPrintfCenter(nullptr, s, kTextColour, 0xFF000000u, font, 0, nullptr, {}, "%s",
                                 text.c_str());
}

void NoticeInf::SetUp() {
    cursor.SetCount(kIds);
    cursor.SetCurrent(noticeId);
    cursor.SetWrap(1);
    // Clears out old text before the new lines are printed.
    if (SprtGroupTexInf* t = pageTexture(loader_.Group(), kTextTexture)) t->ClearTexture();
    menu::PlaySound(kSoundOpen);
    // Leaving kSetUp makes Calc build the page only once.
    subState = kWaiting;
    SprtGroupInf* group = loader_.Group();
    const FVector at{x, 0.0f, 0.0f};
    for (int n : {kPanelSprite, kFrameSprite, kTitleSprite, kTextSprite}) {
        sprites[n].Delete();
        if (group != nullptr)
            group->CreateSprtEx(&sprites[n], kGroupName, n, &at, 0.0f, -1, kMenuSpriteOverlay);
    }
    // The lines are printed into the sprites made above, so this has to follow their creation.
    const Texts texts = TextsOf(noticeId);
    Print(kTitleSprite, kTitleFont, texts.title);
    Print(kTextSprite, kTextFont, texts.text);
    // The 20 frames before confirm counts begin here.
    timer.Set(0);
}

int NoticeInf::Calc() {
    if (loader_.Failed()) {
        // Calc may run again before the owner deletes the task; the flag keeps the message to one
        // log entry.
        if (!missingLogged_) g_log.ErrorPrintf("%s", kMissingData);
        missingLogged_ = true;
        // Nothing to show: closed at once, so the title goes on.
        finished = 1;
        return kFuncNext;
    }
    switch (state) {
        case kStarting:
            state = kShown;
            break;
        case kShown:
            if (subState == kSetUp) {
                SetUp();
            } else if (timer.current >= kInputDelay && menu::Confirm()) {
                state = kClosing;
                subState = kSetUp;
                // Restarted so that the closing sprites get their full 30 frames.
                timer.Set(0);
                menu::PlaySound(menu::kSoundConfirm);
                cursor.Next();
                sprites[kFrameSprite].Interrupt(1);
                sprites[kPanelSprite].Interrupt(1);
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

void pageScreensDelete() {
    // Either page may be absent, and each is looked up through its own instance pointer.
    if (HelpInf* help = HelpInf::GetInstance()) taskDelete(help);
    if (NoticeInf* notice = NoticeInf::GetInstance()) taskDelete(notice);
}
