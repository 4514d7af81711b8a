// The selection of one menu: the current item, the item count, the items that
// cannot be chosen, and a stack of saved positions for entering sub-menus.
#pragma once

#include <cstdint>
#include <vector>

class MenuCursorInf {
  public:
    int GetCurrent() const { return current_; }
    int GetCount() const { return count_; }
    void SetCount(int n) { count_ = n; }
    void SetWrap(int flag) { wrap_ = flag; }
    // Clamped into 0..count-1 and moved off disabled items; the new current.
    int SetCurrent(int n);
    // Steps over disabled items, wrapping or stopping at the ends.
    int Move(int step);
    int Next() { return Move(1); }
    int Prev() { return Move(-1); }
    void SavePrevious() { previous_ = current_; }
    bool Changed() const { return current_ != previous_; }
    bool IsDisabled(int n) const;
    bool IsCurrent(int n) const { return n == current_; }
    // Adds n to the disabled items and moves current off them.
    void Disable(int n);
    void ClearDisabled() { disabled_.clear(); }
    // Saves current and count for a sub-menu; the disabled items go.
    void Push();
    // Brings the saved current and count back (if any); the disabled items go.
    void Pop();

  private:
    // Forward from current to the first enabled item, wrapping at count. Every
    // search is bounded by count, so a menu with nothing enabled keeps current.
    void SkipDisabledForward();

    int32_t current_ = 0;
    int32_t previous_ = 0;
    int32_t count_ = 999;
    int32_t first_ = 0;
    std::vector<int32_t> disabled_;
    std::vector<int32_t> savedCurrent_;
    std::vector<int32_t> savedCount_;
    int32_t wrap_ = 1;
};
