/*
 * Runs the key configuration as a state machine that moves between a device page and a button
 * page, each with numbered steps of its own. Calc runs one step a frame and then ticks the timers;
 * Draw only shows what the current page holds. Opening the button page copies the live button map
 * into working tables, edits touch only those tables, and closing the page writes the table of the
 * device in use back to the live map and the configuration. The destructor then saves the
 * configuration.
 */
#include "menu/keyconfig.h"

#include <cstring>

#include "core/mother.h"
#include "core/pad.h"
#include "menu/menuinput.h"
#include "platform/cp932.h"
#include "sprite/ascii.h"

// The order decides which key wins when several are down: with 0x41 and 0x26 both held, the scan
// in RunKeyboardItems meets 0x41 first and takes it.
const uint8_t KeyConfigTaskInf::kKeyOrder[kAssignableKeys] = {
    0x01, 0x02, 0x04, 0x05, 0x06, 0x08, 0x09, 0x10, 0x11, 0x12, 0x1B, 0x20, 0x21, 0x22, 0x23,
    0x24, 0x2D, 0x2E, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x41, 0x42,
    0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51,
    0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE2, 0xE2, 0x26, 0x28, 0x25, 0x27};

namespace {

// The printer's plain style (an advance of 9), as the options' own. The key
// names end kNameRight from their row's start: at x 404, inside the
// playfield, when the pause menu opens the screen at x 52, however long a
// name is ("Button 127", "BackSpace").
constexpr int kTextStyle = 0;
constexpr uint32_t kHelpColor = 0xFFC0C080;
constexpr uint32_t kKindColor = 0xFF808080;
constexpr int kHelpFont = 3;
// Positions are offsets from the task's origin, so the same layout works wherever the opening menu
// places it.
constexpr float kCentreX = 168.0f;
constexpr float kRowsX = 28.0f;
constexpr float kRowsY = 78.0f;
constexpr float kRowStep = 28.0f;
constexpr float kNameRight = 324.0f;
// Start value of itemFlash, which Calc counts down by one a frame until it rests at 0.
constexpr int kMoveFlash = 8;
constexpr int kOpenFrames = 6;
// Input bits that open the button page from the device item.
constexpr uint32_t kOpenPage = 0x8010F;
// Map slot of each working table.
constexpr int kMapSlot[KeyConfigTaskInf::kTables] = {InputMapInf::kDirectInput,
                                                     InputMapInf::kXInput, InputMapInf::kKeyboard};

// Indexed by the cursor, so the order must follow DeviceItem.
const char* const kDeviceHelp[KeyConfigTaskInf::kDeviceItems] = {
    "左右で設定する入力機器を選択", "ボタン設定を初期設定に戻します", "ボタン設定から戻ります"};
const char* const kPadItemTexts[KeyConfigTaskInf::kPadItems] = {"Shot",  "Spellcard", "Slow",
                                                                "Pause", "Default",   "Quit"};
const char* const kPadHelp[KeyConfigTaskInf::kPadItems] = {"ショットボタン、決定ボタン",
                                                           "スペルカード、キャンセルボタン",
                                                           "低速移動ボタン",
                                                           "ポーズボタン",
                                                           "初期設定に戻します",
                                                           "キーコンフィグから戻ります"};
// The first eight labels stand for the table entries of the same index, and Quit follows them.
// Reordering labels alone would show a key beside the wrong action.
const char* const kKeyItemTexts[KeyConfigTaskInf::kKeyItems] = {
    "Shot", "Spellcard", "Slow", "Pause", "Up", "Down", "Left", "Right", "Quit"};
const char* const kKeyHelp[KeyConfigTaskInf::kKeyItems] = {"ショットボタン、決定ボタン",
                                                           "スペルカード、キャンセルボタン",
                                                           "低速移動ボタン",
                                                           "ポーズボタン",
                                                           "上方向ボタン",
                                                           "下方向ボタン",
                                                           "左方向ボタン",
                                                           "右方向ボタン",
                                                           "キーコンフィグから戻ります"};
// Indexed by device kind (keyboard 0, DirectInput 1, XInput 2), which is not the order of the
// working tables (DirectInput 0, XInput 1, keyboard 2). Table() translates between the two.
const char* const kKindTexts[3] = {"KeyBoard", "DirectInput", "XInput"};

InputStateInf* Record(int i) {
    return g_inputState[i];
}

// Only the top bit of the state byte counts as held; the other bits are ignored.
bool Held(const InputDeviceInf& device, int i) {
    return (device.keys[i] & 0x80) != 0;
}

// The texts here are UTF-8 and are converted to code page 932 before printing. Going through "%s"
// keeps a percent sign in a text from being read as a format.
void JPrint(const FVector& at, const char* utf8) {
    g_ascii->JPrintf(at, "%s", plat::Utf8ToCp932(utf8).c_str());
}

}  // namespace

KeyConfigTaskInf* KeyConfigTaskInf::Create(const FVector& origin) {
    return taskCreate<KeyConfigTaskInf>(MEM_TAG(KeyConfigTaskInf), origin);
}

KeyConfigTaskInf::KeyConfigTaskInf() {
    instance_ = this;
}

KeyConfigTaskInf::~KeyConfigTaskInf() {
    RemoveFuncs();
    // Cleared only while it still points here, so destroying an older screen does not hide a newer
    // one from GetInstance.
    if (instance_ == this) instance_ = nullptr;
    g_mother.SaveConfig();
}

int KeyConfigTaskInf::Init(const FVector& at) {
    AttachCalc(funcAddCalcEnabled(kCalcPriority, &FuncThunk<&KeyConfigTaskInf::Calc>::Call, this));
    AttachDraw(funcAddDrawEnabled(kDrawPriority, &FuncThunk<&KeyConfigTaskInf::Draw>::Call, this));
    // Both callbacks are required: if either failed to register, -1 is returned before the cursor
    // and timers are set up.
    if (calcEntry == nullptr || drawEntry == nullptr) return -1;
    cursor.SetCurrent(0);
    cursor.SetWrap(1);
    stateTimer.Set(0);
    subTimer.Set(0);
    itemFlash.Set(0);
    origin = at;
    // Asks for one pad detection on the first visit to the device page; coming back from the
    // button page does not repeat it.
    redetect = 1;
    returnItem = 0;
    state = kStart;
    return 0;
}

// Step 0 of each page is its setup, so clearing subState makes the new page load its own cursor
// and data before it reads input.
void KeyConfigTaskInf::SetState(int n) {
    state = n;
    subState = 0;
    stateTimer.Set(0);
}

// Restarting the timer makes each step's wait count from the moment that step was entered.
void KeyConfigTaskInf::SetSubState(int n) {
    subState = n;
    stateTimer.Set(0);
}

// Without an input manager, or with a slot that names no listed device, the answer is the
// keyboard, so the callers always have a kind to work with.
int KeyConfigTaskInf::DeviceKind() const {
    if (g_inputTask == nullptr) return InputDeviceInf::kKeyboard;
    const int device = g_inputTask->GetButtonSlot(0);
    if (device < 0 || device >= g_inputTask->GetDeviceCount()) return InputDeviceInf::kKeyboard;
    return g_inputTask->GetDevice(device).type;
}

int KeyConfigTaskInf::Table() const {
    switch (DeviceKind()) {
        case InputDeviceInf::kDirectInput:
            return kTableDirectInput;
        case InputDeviceInf::kXInput:
            return kTableXInput;
        default:
            return kTableKeyboard;
    }
}

// Works on the table of the current device. With pad entries 0, 1, 2, 3, putting code 2 on item 0
// gives 2, 1, 0, 3: the entry that held 2 receives the old 0.
void KeyConfigTaskInf::AssignButton(int item, int code) {
    const int t = Table();
    const int entries = t == kTableKeyboard ? kKeyEntries : kPadEntries;
    if (item < 0 || item >= entries) return;
    int16_t* table = tables[t];
    // RunPadItems calls this on every frame a button stays down; the early return keeps the sound
    // and flash to the first of them.
    if (table[item] == code) return;
    for (int i = 0; i < entries; ++i) {
        // Must come before the item is overwritten, because the other entry takes the item's old
        // code.
        if (i != item && table[i] == code) table[i] = table[item];
    }
    table[item] = static_cast<int16_t>(code);
    menu::PlaySound(menu::kSoundConfirm);
    itemFlash.Set(kMoveFlash);
}

int KeyConfigTaskInf::Calc() {
    switch (state) {
        case kStart:
            SetState(kDevicePage);
            break;
        case kDevicePage:
            RunDevicePage();
            break;
        case kButtonPage:
            RunButtonPage();
            break;
        case kLeaving:
            // The configuration is written as the task goes.
            if (stateTimer.IsAtLeast(kLeaveFrames)) {
                // The return follows at once, so the timer updates below do not touch the task
                // after its deletion.
                taskDelete(this);
                return kFuncNext;
            }
            break;
        default:
            break;
    }
    stateTimer.Tick();
    if (itemFlash.IsAfter(0)) itemFlash.Dec();
    return kFuncNext;
}

// ---------------------------------------------------------------------------
// Device page

void KeyConfigTaskInf::Redetect() {
    if (g_inputTask == nullptr) return;
    g_inputTask->DetectPads();
    // The list may have shrunk: a choice past its end would be handed back
    // to the input manager every frame.
    for (int slot = 0; slot < 2; ++slot) {
        // With two devices left, a choice of 3 goes back to the device the manager reports for
        // that slot, while 0, 1 and the -1 of an empty slot stay as they are.
        if (deviceChoice[slot] >= g_inputTask->GetDeviceCount())
            deviceChoice[slot] = g_inputTask->GetButtonSlot(slot);
    }
}

// Step 0 loads the cursor and choices, 1 waits while the page opens, 2 reads input, 3 delays
// before the button page and 4 leaves.
void KeyConfigTaskInf::RunDevicePage() {
    switch (subState) {
        case 0:
            cursor.SetCount(kDeviceItems);
            cursor.SetCurrent(returnItem);
            if (g_inputTask != nullptr) {
                deviceChoice[0] = g_inputTask->GetButtonSlot(0);
                deviceChoice[1] = g_inputTask->GetButtonSlot(1);
            }
            subTimer.Set(0);
            SetSubState(1);
            break;
        case 1:
            if (stateTimer.IsAfter(kOpenFrames)) {
                SetSubState(2);
                if (redetect != 0) {
                    Redetect();
                    redetect = 0;
                }
            }
            break;
        case 2: {
            // Has to precede the moves: Changed() compares against the position saved here to
            // decide on the sound and flash.
            cursor.SavePrevious();
            if (menu::MovePressed(kButtonUp)) cursor.Prev();
            if (menu::MovePressed(kButtonDown)) cursor.Next();
            if (cursor.Changed()) {
                menu::PlaySound(menu::kSoundMove);
                itemFlash.Set(kMoveFlash);
            }
            // With no input manager the count is 1, so left and right both keep the choice at 0.
            const int devices = g_inputTask != nullptr ? g_inputTask->GetDeviceCount() : 1;
            switch (cursor.GetCurrent()) {
                case kDeviceSetting:
                    if (menu::Pressed(kButtonLeft)) {
                        // The choice wraps at both ends: with three devices, left from 0 gives 2
                        // and right from 2 gives 0.
                        deviceChoice[0] = deviceChoice[0] > 0 ? deviceChoice[0] - 1 : devices - 1;
                        menu::PlaySound(menu::kSoundMove);
                        itemFlash.Set(kMoveFlash);
                    }
                    if (menu::Pressed(kButtonRight)) {
                        deviceChoice[0] = deviceChoice[0] + 1 < devices ? deviceChoice[0] + 1 : 0;
                        menu::PlaySound(menu::kSoundMove);
                        itemFlash.Set(kMoveFlash);
                    }
                    if (menu::Pressed(kOpenPage)) {
                        subTimer.Set(0);
                        menu::PlaySound(menu::kSoundConfirm);
                        SetSubState(3);
                    }
                    break;
                case kAllReset:
                    if (menu::Confirm()) {
                        menu::PlaySound(menu::kSoundConfirm);
                        // The configuration and the live maps are reset together, so the defaults
                        // apply at once and are also what gets saved. The working tables need no
                        // reset, since the button page reloads them when it opens.
                        g_mother.config.maps[0] = g_defaultInputMap;
                        g_mother.config.maps[1] = g_defaultInputMap;
                        if (g_inputTask != nullptr) {
                            g_inputTask->maps[0] = g_defaultInputMap;
                            g_inputTask->maps[1] = g_defaultInputMap;
                        }
                        Redetect();
                    }
                    break;
                case kDeviceQuit:
                    if (menu::Confirm()) {
                        menu::PlaySound(menu::kSoundConfirm);
                        SetSubState(4);
                    }
                    break;
                default:
                    break;
            }
            // Sent on every frame of this step, including the one that moves on to step 3 or 4, so
            // a choice changed in that last frame still arrives.
            if (g_inputTask != nullptr) g_inputTask->SetPlayerDevice(0, deviceChoice[0]);
            break;
        }
        case 3:
            subTimer.Tick();
            if (subTimer.IsAtLeast(kPageDelay)) {
                returnItem = cursor.GetCurrent();
                // Paired with the Pop in the last step of RunButtonPage; the button page sets its
                // own item count and position in between.
                cursor.Push();
                SetState(kButtonPage);
            }
            break;
        case 4:
            Leave();
            break;
        default:
            break;
    }
}

// Copies the device slots from the input manager into the configuration before the task is
// deleted, because the destructor saves whatever the configuration holds. With no manager the
// stored choice stays as it was.
void KeyConfigTaskInf::Leave() {
    if (g_inputTask != nullptr) {
        g_mother.config.selectedPad = g_inputTask->GetButtonSlot(0);
        g_mother.config.unused108 = g_inputTask->GetButtonSlot(1);
    }
    SetState(kLeaving);
}

// ---------------------------------------------------------------------------
// Button page

void KeyConfigTaskInf::RunButtonPage() {
    switch (subState) {
        case 0: {
            // The keyboard has nine items and a pad six, so the count is set again at each opening
            // for the device now chosen.
            cursor.SetCount(DeviceKind() == InputDeviceInf::kKeyboard ? kKeyItems : kPadItems);
            cursor.SetCurrent(0);
            refusedKey = -1;
            const InputMapInf* live =
                g_inputTask != nullptr ? g_inputTask->GetPadRecord(0) : &g_mother.config.maps[0];
            // All three tables are filled, each with eight 16-bit codes. A pad page edits just the
            // first four, and the other four later go back unchanged.
            for (int t = 0; t < kTables; ++t)
                std::memcpy(tables[t], &live->slots[kMapSlot[t]], sizeof tables[t]);
            SetSubState(1);
            break;
        }
        case 1:
            // No input is read during this wait, which gives the press that opened the page time
            // to be released before buttons are captured.
            if (stateTimer.IsAfter(kOpenFrames)) SetSubState(2);
            break;
        case 2:
            if (DeviceKind() == InputDeviceInf::kKeyboard)
                RunKeyboardItems();
            else
                RunPadItems();
            break;
        case 3:
            if (stateTimer.IsAtLeast(kPageDelay)) {
                cursor.Pop();
                SetState(kDevicePage);
            }
            break;
        default:
            break;
    }
}

void KeyConfigTaskInf::RunKeyboardItems() {
    // The keyboard's own keys are being assigned: only the pads move the cursor.
    const InputStateInf& pads = *Record(InputInf::kRecordPads);
    cursor.SavePrevious();
    if (pads.IsPressedOrRepeat(kButtonUp)) cursor.Prev();
    if (pads.IsPressedOrRepeat(kButtonDown)) cursor.Next();
    if (cursor.Changed()) {
        menu::PlaySound(menu::kSoundMove);
        itemFlash.Set(kMoveFlash);
    }
    // The cursor may move during the wait, but no key is captured. The wait runs from the start of
    // this step and again after each assignment, so one short press does not fill several items.
    if (g_inputTask == nullptr || stateTimer.IsBefore(kCaptureFrames)) return;
    const InputDeviceInf& keyboard = g_inputTask->GetDevice(0);
    // The first key held that a slot may take. A key the program keeps for
    // itself (the screenshot key, the end key) is refused, once a press.
    int held = -1;
    int fixed = -1;
    // Stops at the first key that may be assigned, and remembers the first reserved key met before
    // it in case nothing else is held.
    for (uint8_t code : kKeyOrder) {
        if (!Held(keyboard, code)) continue;
        if (!InputInf::IsFixedKey(code)) {
            held = code;
            break;
        }
        if (fixed < 0) fixed = code;
    }
    // A reserved key held for 40 frames sounds once, because refusedKey then equals it. Once no
    // reserved key is found, refusedKey returns to -1 and the next press sounds again.
    if (held < 0 && fixed >= 0 && fixed != refusedKey) menu::PlaySound(menu::kSoundRefused);
    refusedKey = fixed;
    const int item = cursor.GetCurrent();
    if (item < kKeyEntries) {
        if (held < 0) return;
        AssignButton(item, held);
        // Runs even when AssignButton changed nothing, so pressing the key an item already has
        // accepts it and moves on. After the last entry, 7, the cursor lands on Quit at 8.
        stateTimer.Set(0);
        cursor.Next();
        return;
    }
    const InputStateInf* in = menu::Input();
    const bool confirm = in != nullptr && in->IsPressedOrRepeat(kButtonsConfirm) != 0;
    // On Quit, a confirm press from the menu input or any assignable key that is held closes the
    // page.
    if (confirm || held >= 0) FinishButtonPage();
}

// The cursor follows the player's mapped input, while the buttons to assign are read raw from the
// device. Unlike the keyboard page, the cursor stays on the item after an assignment.
void KeyConfigTaskInf::RunPadItems() {
    const InputStateInf& player = *Record(InputInf::kRecordPlayer1);
    cursor.SavePrevious();
    if (player.IsPressedOrRepeat(kButtonUp)) cursor.Prev();
    if (player.IsPressedOrRepeat(kButtonDown)) cursor.Next();
    if (cursor.Changed()) {
        menu::PlaySound(menu::kSoundMove);
        itemFlash.Set(kMoveFlash);
    }
    if (g_inputTask == nullptr) return;
    const int device = g_inputTask->GetButtonSlot(0);
    if (device < 0 || device >= g_inputTask->GetDeviceCount()) return;
    const InputDeviceInf& pad = g_inputTask->GetDevice(device);
    int held = -1;
    // The lowest-numbered button wins: with 3 and 5 both held, 3 is taken.
    for (int b = 0; b < kPadButtons && held < 0; ++b)
        if (Held(pad, b)) held = b;
    const int item = cursor.GetCurrent();
    if (item < kPadEntries) {
        if (held >= 0) AssignButton(item, held);
    } else if (item == kPadDefault) {
        // The timer restarts after each reset, so a button kept down restores the defaults at most
        // once per kPadDefaultFrames.
        if (held >= 0 && stateTimer.IsAtLeast(kPadDefaultFrames)) {
            const int t = Table();
            // Restores only this device's working table; the live map changes when the page is
            // closed.
            std::memcpy(tables[t], &g_defaultInputMap.slots[kMapSlot[t]], sizeof tables[t]);
            menu::PlaySound(menu::kSoundConfirm);
            stateTimer.Set(0);
        }
    } else if (held >= 0) {
        FinishButtonPage();
    }
}

void KeyConfigTaskInf::FinishButtonPage() {
    const int t = Table();
    if (g_inputTask != nullptr) {
        InputMapInf& live = *g_inputTask->GetPadRecord(0);
        // Only the slots of the device being set are written, leaving those of the other two kinds
        // alone. The configuration is copied afterwards so that it includes this change.
        std::memcpy(&live.slots[kMapSlot[t]], tables[t], sizeof tables[t]);
        g_mother.config.maps[0] = live;
    } else {
        std::memcpy(&g_mother.config.maps[0].slots[kMapSlot[t]], tables[t], sizeof tables[t]);
    }
    menu::PlaySound(menu::kSoundCancel);
    SetSubState(3);
}

// ---------------------------------------------------------------------------
// Drawing

int KeyConfigTaskInf::Draw() {
    if (g_ascii == nullptr) return kFuncNext;
    AsciiInf& a = *g_ascii;
    a.SetStyle(kTextStyle);
    a.SetColor(0xFFFFFFFF);
    a.SetShadowColor(0xFF000000);
    if (state == kDevicePage)
        DrawDevicePage();
    else if (state == kButtonPage)
        DrawButtonPage();
    // The printer is shared, so style, alignment and colours are put back for whoever prints next.
    // This also happens in the opening and leaving states, where no page is drawn.
    a.SetStyle(0);
    a.SetAlign(1, 1);
    a.SetColor(0xFFFFFFFF);
    a.SetShadowColor(0xFF000000);
    return kFuncNext;
}

void KeyConfigTaskInf::DrawDevicePage() {
    AsciiInf& a = *g_ascii;
    a.SetAlign(0, 1);
    a.Printf({origin.x + kCentreX, origin.y, 0.0f}, "Controller Select");
    static constexpr float kItemY[kDeviceItems] = {56.0f, 112.0f, 140.0f};
    for (int i = 0; i < kDeviceItems; ++i) {
        FVector at{origin.x + kCentreX, origin.y + kItemY[i], 0.0f};
        // The helper receives the position by address, so it is called before the position is used
        // for printing.
        asciiSetMenuItemColor(&at, i, cursor, subTimer.current, itemFlash.current);
        if (i == kDeviceSetting) {
            // Device 0 is shown as the keyboard, so a pad's number is its index in the device
            // list: choice 2 reads "<GamePad2> Setting".
            if (deviceChoice[0] <= 0)
                a.Printf(at, "<%s> Setting", "Keyboard");
            else
                a.Printf(at, "<%s%d> Setting", "GamePad", deviceChoice[0]);
        } else {
            a.Printf(at, "%s", i == kAllReset ? "KeyConfig ALL Reset" : "Quit");
        }
    }
    const int item = cursor.GetCurrent();
    if (item < 0 || item >= kDeviceItems) return;
    a.SetJFont(kHelpFont);
    a.SetColor(kHelpColor);
    a.SetShadowColor(0xFF000000);
    JPrint({origin.x + kCentreX, origin.y + (item == kDeviceSetting ? 320.0f : 300.0f), 0.0f},
           kDeviceHelp[item]);
}

void KeyConfigTaskInf::DrawButtonPage() {
    AsciiInf& a = *g_ascii;
    const int kind = DeviceKind();
    const bool keyboard = kind == InputDeviceInf::kKeyboard;
    a.SetAlign(0, 1);
    a.Printf({origin.x + kCentreX, origin.y, 0.0f}, "Key Config");
    a.SetColor(kKindColor);
    a.Printf({origin.x + kCentreX, origin.y + kRowStep, 0.0f}, "%s", kKindTexts[kind]);
    const int items = keyboard ? kKeyItems : kPadItems;
    const int entries = keyboard ? kKeyEntries : kPadEntries;
    const char* const* texts = keyboard ? kKeyItemTexts : kPadItemTexts;
    for (int i = 0; i < items; ++i) {
        // Row 3, for example, lies 78 + 3 * 28 = 162 below the origin.
        FVector at{origin.x + kRowsX, origin.y + kRowsY + kRowStep * static_cast<float>(i), 0.0f};
        asciiSetMenuItemColor(&at, i, cursor, 0, itemFlash.current);
        a.SetAlign(1, 1);
        a.Printf(at, "%s", texts[i]);
        // Rows past the entries, such as Default and Quit, have no code to show; on the keyboard
        // page, reading an entry for Quit would run past the table's eight columns.
        if (i < entries) {
            a.SetAlign(2, 1);
            a.Printf({at.x + kNameRight, at.y, 0.0f}, "%s", InputInf::KeyName(kind, Entry(i)));
        }
    }
    const int item = cursor.GetCurrent();
    a.SetJFont(kHelpFont);
    a.SetColor(kHelpColor);
    a.SetShadowColor(0xFF000000);
    a.SetAlign(0, 1);
    // Keeps the index inside the help texts, which have one string per item of this page.
    if (item < 0 || item >= items) return;
    if (keyboard) {
        JPrint({origin.x + kCentreX, origin.y + 360.0f, 0.0f}, "設定するボタンを順番に押します");
        JPrint({origin.x + kCentreX, origin.y + 380.0f, 0.0f}, kKeyHelp[item]);
    } else {
        JPrint({origin.x + kCentreX, origin.y + 320.0f, 0.0f}, kPadHelp[item]);
    }
}
