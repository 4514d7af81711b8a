/*
 * Edits a fixed field of eight characters, padded with blanks, through a cursor on a character
 * grid. Begin loads a name, then Step moves the cursor and passes confirm and cancel to
 * ConfirmEntry and CancelEntry. length_ is both the next place to write and the number of
 * characters that can be erased, so it has to change together with name_.
 */
#include "menu/nameentry.h"

#include <cstring>

#include "core/pad.h"
#include "menu/menuinput.h"
#include "sprite/ascii.h"

namespace {

constexpr float kCharWidth = 9.0f;
constexpr float kGridStepX = 18.0f;
constexpr float kGridStepY = 16.0f;

}  // namespace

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
    // The length ends after the last character that is not blank: "AB C" gives 4, so inner blanks
    // stay and the padding does not count.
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
        // The unsigned cast keeps a glyph code from turning negative where char is signed.
        default: return n >= 0 && n < kEntries ? static_cast<unsigned char>(kCharset[n]) : ' ';
    }
}

void NameEntryInf::MoveVertical(int rows) {
    // The grid is exactly 7 rows of 13, so wrapping over 91 entries keeps the column.
    cursor_.Move(rows * kColumns);
}

void NameEntryInf::MoveHorizontal(int step) {
    const int at = cursor_.GetCurrent();
    const int column = at % kColumns;
    if (step < 0) {
        // Wraps within the row, unlike a plain cursor step: left from 13 goes to 25, and right
        // from 25 goes back to 13.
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
        // Erasing writes a blank, not a terminator, so the field stays eight wide.
        name_[--length_] = ' ';
        menu::PlaySound(backSound_);
        return Result::Erased;
    }
    // A ninth character replaces the eighth.
    const char c = kCharset[at];
    if (length_ >= kMaxLength) {
        name_[kMaxLength - 1] = c;
    } else {
        name_[length_++] = c;
        // The eighth character sends the cursor to end, so one more confirm finishes the name.
        if (length_ == kMaxLength) cursor_.SetCurrent(kEndEntry);
    }
    menu::PlaySound(menu::kSoundConfirm);
    return Result::Typed;
}

NameEntryInf::Result NameEntryInf::CancelEntry() {
    // Cancel erases wherever the grid cursor stands.
    if (length_ == 0) return Result::CancelOnEmpty;
    name_[--length_] = ' ';
    menu::PlaySound(menu::kSoundCancel);
    return Result::Erased;
}

NameEntryInf::Result NameEntryInf::Step() {
    cursor_.SavePrevious();
    // Moves come first, so a confirm in the same frame acts on the entry just reached, and its
    // result replaces Moved. Confirm also wins over cancel.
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

void NameEntryInf::Draw(const FVector& nameAt, const FVector& gridAt) const {
    if (g_ascii == nullptr) return;
    g_ascii->SetColor(menu::kWhite);
    g_ascii->Printf(nameAt, "%.8s", name_);
    // With 3 characters the mark is 27 to the right, under the fourth place; a full name holds it
    // at 63, under the eighth.
    const int mark = length_ >= kMaxLength ? kMaxLength - 1 : length_;
    g_ascii->SetColor(menu::kYellow);
    g_ascii->Printf({nameAt.x + kCharWidth * static_cast<float>(mark), nameAt.y, nameAt.z}, "_");
    for (int n = 0; n < kEntries; ++n) {
        g_ascii->SetColor(cursor_.GetCurrent() == n ? menu::kYellow : menu::kGrey);
        // Entry 90 is column 12, row 6, so it is drawn 216 right of and 96 below gridAt.
        const FVector at{gridAt.x + kGridStepX * static_cast<float>(n % kColumns),
                         gridAt.y + kGridStepY * static_cast<float>(n / kColumns), gridAt.z};
        g_ascii->PutChar(at, static_cast<char>(Glyph(n)));
    }
}
