// A settings window for tests: every window it opens plays the same script of
// events, one per poll, and every model shown is recorded.
#pragma once

#include <deque>

#include "platform/dialog.h"

namespace plat {

class NullDialogFactory : public DialogFactory {
  public:
    std::unique_ptr<DialogWindow> Open(const DialogModel& model) override;

    // Events of each new window, one per poll; a None entry is a poll that finds nothing.
    std::deque<DialogEvent> script;
    // What a poll reports once the script has run out. The default, the
    // default button, lets an unscripted start go on.
    DialogEventType whenScriptEnds = DialogEventType::ButtonClicked;
    bool failOpen = false;

    // Records.
    std::vector<DialogModel> shown;  // every model shown, the one opened with first
    int opened = 0;
    int closed = 0;
    int polls = 0;
};

// The process-wide null settings window (the default of plat::Get()).
NullDialogFactory& DefaultNullDialogFactory();

}  // namespace plat
