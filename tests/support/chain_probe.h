// Chain entries whose callbacks follow a script of results and record each call.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/func.h"

struct ChainProbe {
    struct Entry {
        ChainProbe* probe;
        std::string name;
        std::deque<int> results;           // returned in turn; the last one repeats
        void (*action)(Entry&) = nullptr;  // run inside the callback before returning
        void* user = nullptr;
    };

    // Adds an entry to the calculation (or drawing) chain of `ctrl`.
    funcChainInf* Add(FuncCtrlInf& ctrl, bool calc, int priority, std::string name,
                      std::deque<int> results, bool enabled = true);

    std::vector<std::string> calls;
    std::vector<std::string> releases;
    std::deque<Entry> entries;  // stable addresses

    static int Callback(void* arg);
    static void Release(void* arg);
};
