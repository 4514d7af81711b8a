// A small settings window shown before the game window exists: a prompt, a
// column of radio rows, a check box and one default button. The window only
// shows its model and reports what the player did; the caller owns the state.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace plat {

struct DialogRow {
    std::string text;  // UTF-8
    bool checked = false;
    bool disabled = false;
};

struct DialogModel {
    std::string caption;  // window title
    std::string prompt;
    std::vector<DialogRow> rows;
    std::string checkText;
    bool checkBox = false;
    std::string buttonText;  // the default button
};

enum class DialogEventType {
    None,          // nothing (a scripted empty poll)
    Close,         // close box, window manager or termination request
    RowClicked,    // row holds the row's index; disabled rows are reported too
    CheckToggled,  // the check box was clicked
    ButtonClicked,
    KeyDown,  // virtualKey holds the Windows virtual-key code
};

struct DialogEvent {
    DialogEventType type = DialogEventType::None;
    int row = -1;
    int virtualKey = 0;
    bool repeat = false;  // a key's auto-repeat
};

class DialogWindow {
  public:
    // Destroying the window closes it.
    virtual ~DialogWindow() = default;
    // Shows a new state of the model; the window draws it at once.
    virtual void Show(const DialogModel& model) = 0;
    // Removes one event of this window; false when none is waiting.
    virtual bool PollEvent(DialogEvent& out) = 0;
};

class DialogFactory {
  public:
    virtual ~DialogFactory() = default;
    // Opens a window titled with the model's caption and shows the model;
    // null when no window can be made (no display, no font).
    virtual std::unique_ptr<DialogWindow> Open(const DialogModel& model) = 0;
};

}  // namespace plat
