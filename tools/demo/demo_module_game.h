// A game's modules on the demo data built directly, without the scene
// switch: the game's module table, the effect spawner and the stone manager
// from their start-up rows, then games started on a stage row with a chosen
// character, stones and power. What the stone tests and the stone benchmark
// share. The caller installs the null platform, the frame chains, the device
// and the sprite manager, and opens an archive holding DemoModuleGame::Files().
#pragma once

#include <string>
#include <vector>

#include "game/game.h"
#include "game/game_modules.h"
#include "pack/arc_writer.h"

class PlayerInf;
class WeaponStoneInf;

// Builds a game's player, then its other modules, on a loader thread as a
// fresh game does, while this thread runs the loading ticks; 0 or -1. A load
// that never ends asks the program to quit instead of hanging.
int DemoBuildGameModules(const GameBuildInf& build);

class DemoModuleGame {
  public:
    // The demo files the modules read.
    static std::vector<ArcSource> Files();

    DemoModuleGame() = default;
    ~DemoModuleGame() { Close(); }
    DemoModuleGame(const DemoModuleGame&) = delete;
    DemoModuleGame& operator=(const DemoModuleGame&) = delete;

    // Takes the program's module table over and preloads the effect and
    // stone rows. False, with error() saying why, on a failure.
    bool Open();
    // Ends any game, unloads the rows and gives the module table back.
    void Close();

    // A fresh game of the character with the chosen stones (main, normal,
    // slow, sub) at a power level, its first stage started on stage row
    // `row`; the status record as a game start leaves it, three lives. The
    // set-up runs on a loader thread while this one runs the loading ticks.
    bool Start(int chara, const int (&stones)[4], int level = 4, int row = 1);
    // The game's modules torn down.
    void End();

    WeaponStoneInf* weapons() const { return weapons_; }
    PlayerInf* player() const { return player_; }
    GameInf& game() { return game_; }
    const std::string& error() const { return error_; }

  private:
    bool Fail(std::string why);

    GameModuleTable saved_;
    GameInf game_;
    WeaponStoneInf* weapons_ = nullptr;
    PlayerInf* player_ = nullptr;
    bool open_ = false;
    bool started_ = false;
    std::string error_;
};
