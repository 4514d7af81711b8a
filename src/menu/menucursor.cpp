/*
 * Moves a menu's selection over a list whose disabled items are searched linearly. SetCurrent and
 * Disable settle on an enabled item by going forward, while Move keeps to its own stride.
 */
#include "menu/menucursor.h"

#include <algorithm>

bool MenuCursorInf::IsDisabled(int n) const {
    return std::find(disabled_.begin(), disabled_.end(), n) != disabled_.end();
}

void MenuCursorInf::SkipDisabledForward() {
    int at = current_;
    for (int tries = 0; tries < count_ && IsDisabled(at); ++tries) {
        ++at;
        if (at >= count_) at = 0;
    }
    // With everything disabled the search comes back without a hit and current_ stays.
    if (!IsDisabled(at)) current_ = at;
}

int MenuCursorInf::SetCurrent(int n) {
    // A count of 0 has no range to clamp to, so n is stored as given.
    if (count_ == 0) {
        current_ = n;
        return current_;
    }
    current_ = n >= count_ ? count_ - 1 : (n < 0 ? 0 : n);
    SkipDisabledForward();
    return current_;
}

int MenuCursorInf::Move(int step) {
    if (count_ <= 0) return current_;
    const int span = count_ - first_;
    int at = current_;
    for (int tries = 0; tries < count_; ++tries) {
        at += step;
        if (span > 0) {
            while (at >= count_) at = wrap_ ? at - span : count_ - 1;
            while (at < first_) at = wrap_ ? at + span : first_;
        } else {
            at = std::clamp(at, first_, count_ - 1);
        }
        if (!IsDisabled(at)) {
            current_ = at;
            return current_;
        }
    }
    return current_;
}

void MenuCursorInf::Disable(int n) {
    disabled_.push_back(n);
    SkipDisabledForward();
}

void MenuCursorInf::Push() {
    savedCurrent_.push_back(current_);
    savedCount_.push_back(count_);
    disabled_.clear();
}

void MenuCursorInf::Pop() {
    // With nothing saved, current and count stay as they are.
    if (!savedCurrent_.empty()) {
        current_ = savedCurrent_.back();
        savedCurrent_.pop_back();
        if (!savedCount_.empty()) {
            count_ = savedCount_.back();
            savedCount_.pop_back();
        }
    }
    disabled_.clear();
}
