// Typing a player name of up to eight characters on a grid of 91 entries
// (13 columns): letters, digits and signs, then blank, back and end. The
// ranking entry and the replay saving share it.
#pragma once

#include "core/mathutil.h"
#include "menu/menucursor.h"
#include "menu/menuinput.h"

class NameEntryInf {
  public:
    static constexpr int kColumns = 13;
    static constexpr int kEntries = 91;
    static constexpr int kBlankEntry = 88;
    static constexpr int kBackEntry = 89;
    static constexpr int kEndEntry = 90;
    static constexpr int kMaxLength = 8;
    static constexpr const char kCharset[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-=.,!?@:;[]()_/{}|~^#$%&*   ";
    static_assert(sizeof kCharset - 1 == kEntries);
    // The text font's glyph codes of the three command entries.
    static constexpr int kBlankGlyph = 129;
    static constexpr int kBackGlyph = 127;
    static constexpr int kEndGlyph = 128;

    enum class Result { None, Moved, Typed, Erased, Done, BackOnEmpty, CancelOnEmpty };

    // `backSound`: what the back entry plays when it erases (the title's
    // screens play the confirm sound, the in-game menu the cancel sound).
    explicit NameEntryInf(int backSound = menu::kSoundConfirm) : backSound_(backSound) {}

    // Starts on `lastName` (8 characters, blank padded): the cursor on the
    // first entry, or on end when a name is already there.
    void Begin(const char* lastName);
    // One frame of the buttons. Moves play the move sound and typing the
    // confirm sound; the caller handles Done and the two empty cases.
    Result Step();
    // The parts of Step, for callers that read their own buttons.
    void MoveVertical(int rows);
    void MoveHorizontal(int step);
    Result ConfirmEntry();
    Result CancelEntry();

    const char* Name() const { return name_; }
    int Length() const { return length_; }
    int Cursor() const { return cursor_.GetCurrent(); }
    const MenuCursorInf& CursorRecord() const { return cursor_; }
    // The glyph code of grid entry n.
    static int Glyph(int n);
    // The typed name at `nameAt` with the mark after its last character (on
    // it when the name is full), and the grid from `gridAt`.
    void Draw(const FVector& nameAt, const FVector& gridAt) const;

  private:
    char name_[kMaxLength + 2] = "        ";
    int length_ = 0;
    MenuCursorInf cursor_;
    int backSound_;
};
