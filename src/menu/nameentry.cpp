#include "menu/nameentry.h"

#include <cstring>

#include "core/pad.h"
#include "menu/menuinput.h"

void NameEntryInf::Begin(const char* lastName) {
    std::memset(name_, ' ', kMaxLength);
    name_[kMaxLength] = 0;
    name_[kMaxLength + 1] = 0;
    if (lastName != nullptr) {
        for (int i = 0; i < kMaxLength && lastName[i] != 0; ++i) name_[i] = lastName[i];
    }
    cursor_.SetCount(kEntries);
    cursor_.SetWrap(1);
    cursor_.SetCurrent(0);
    length_ = 0;
    for (int i = 0; i < kMaxLength; ++i) {
        if (name_[i] != ' ') length_ = i + 1;
    }
    if (length_ > 0) cursor_.SetCurrent(kEndEntry);
}

int NameEntryInf::Glyph(int n) {
    switch (n) {
        case kBlankEntry: return kBlankGlyph;
        case kBackEntry: return kBackGlyph;
        case kEndEntry: return kEndGlyph;
        default: return n >= 0 && n < kEntries ? static_cast<unsigned char>(kCharset[n]) : ' ';
    }
}

void NameEntryInf::MoveVertical(int rows) {
    cursor_.Move(rows * kColumns);
}

void NameEntryInf::MoveHorizontal(int step) {
    const int at = cursor_.GetCurrent();
    const int column = at % kColumns;
    if (step < 0) {
        cursor_.SetCurrent(column == 0 ? at + kColumns - 1 : at - 1);
    } else {
        cursor_.SetCurrent(column == kColumns - 1 ? at - (kColumns - 1) : at + 1);
    }
}

NameEntryInf::Result NameEntryInf::ConfirmEntry() {
    const int at = cursor_.GetCurrent();
    if (at == kEndEntry) return Result::Done;
    if (at == kBackEntry) {
        if (length_ == 0) return Result::BackOnEmpty;
        name_[--length_] = ' ';
        menu::PlaySound(menu::kSoundConfirm);
        return Result::Erased;
    }
    // A ninth character replaces the eighth.
    const char c = kCharset[at];
    if (length_ >= kMaxLength) {
        name_[kMaxLength - 1] = c;
    } else {
        name_[length_++] = c;
        if (length_ == kMaxLength) cursor_.SetCurrent(kEndEntry);
    }
    menu::PlaySound(menu::kSoundConfirm);
    return Result::Typed;
}

NameEntryInf::Result NameEntryInf::CancelEntry() {
    if (length_ == 0) return Result::CancelOnEmpty;
    name_[--length_] = ' ';
    menu::PlaySound(menu::kSoundCancel);
    return Result::Erased;
}

NameEntryInf::Result NameEntryInf::Step() {
    cursor_.SavePrevious();
    if (menu::MovePressed(kButtonUp)) MoveVertical(-1);
    if (menu::MovePressed(kButtonDown)) MoveVertical(1);
    if (menu::MovePressed(kButtonLeft)) MoveHorizontal(-1);
    if (menu::MovePressed(kButtonRight)) MoveHorizontal(1);
    const bool moved = cursor_.Changed();
    if (moved) menu::PlaySound(menu::kSoundMove);
    if (menu::Confirm()) return ConfirmEntry();
    if (menu::Cancel()) return CancelEntry();
    return moved ? Result::Moved : Result::None;
}
