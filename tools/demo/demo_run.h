// A game on the demo data run headless through the program's own scene
// switch and module table, one frame at a time on this thread: what the
// playthrough tests and the stage benchmark drive. The caller installs the
// platform (null services), the frame chains (g_funcCtrl), the device and the
// sprite manager, and opens the archive holding DemoDataFiles().
#pragma once

#include <cstdint>
#include <string>

class InputInf;
class NameEntryInf;
namespace plat {
class NullInput;
}

class DemoRun {
  public:
    // Takes the program's modules over, preloads them and registers the
    // supervisor's entries. Without `gameMenus` the in-game menus stay out
    // (a run that loses every life plays on, which the caller sees in the
    // lives). False, with error() saying why, on a failure.
    bool Open(const std::string& archivePath, const std::string& dataFolder,
              bool gameMenus = false);
    // Ends any game and gives the modules back.
    void Close();
    ~DemoRun();

    // A fresh game from stage 1 at `rank` with character `chara`, recorded.
    bool StartGame(int rank, int chara = 0);
    // The title, as loading opens it; games then start through its menus.
    bool OpenTitle();
    // From the open title, the shot key pressed every other frame (Game
    // Start, the difficulty, the character and the stones as they stand)
    // until a game runs, at most `frames` frames.
    bool ConfirmIntoGame(int frames = 3000);
    // The replay file `name` (in the data folder's replay folder) played back
    // as the title's replay list starts it.
    bool StartReplay(const char* name);
    // Back to the title; any game task goes.
    void EndGame();

    // One frame with these keys held on the keyboard. A frame between two stages runs no game task.
    void Frame(uint32_t keys);
    // The keys pressed once: a frame with them held, then one without.
    void Press(uint32_t keys);
    // The name being typed in `names` ended: its end entry (left off the
    // first column, up off the first row) confirmed. False when the cursor
    // does not reach it.
    bool EndName(const NameEntryInf& names);
    // Whether a game task ran in the last frame, and the game has not ended
    // (its ending reached).
    bool InGame() const;
    bool Ended() const;
    // The state hash of the last frame (0 without a game task).
    uint64_t Hash() const;

    const std::string& error() const { return error_; }

  private:
    bool Fail(std::string why);
    bool WaitForSetUp();
    bool Request(int scene, int from);

    bool open_ = false;
    plat::NullInput* keyboard_ = nullptr;
    InputInf* input_ = nullptr;  // the input task made here, if any
    std::string savedFolder_;
    std::string archivePath_;
    std::string error_;
};
