/*
 * Scripts chain callbacks and logs them by name. Each chain entry carries a pointer into
 * `entries`, and through it to the probe, so the probe must stay in place while the chain can
 * still call it.
 */
#include "support/chain_probe.h"

funcChainInf* ChainProbe::Add(FuncCtrlInf& ctrl, bool calc, int priority, std::string name,
                              std::deque<int> results, bool enabled) {
    entries.push_back({this, std::move(name), std::move(results)});
    funcChainInf* entry = ctrl.NewChain(&Callback);
    entry->SetArg(&entries.back());
    entry->SetReleaseFunc(&Release);
    if (enabled) entry->Enable();
    if (calc) {
        ctrl.AddCalc(entry, priority);
    } else {
        ctrl.AddDraw(entry, priority);
    }
    return entry;
}

int ChainProbe::Callback(void* arg) {
    auto& e = *static_cast<Entry*>(arg);
    e.probe->calls.push_back(e.name);
    int result = e.results.empty() ? kFuncNext : e.results.front();
    // Results {a, b} give a, then b on each later call. The result is already copied, so what the
    // action changes in the script counts from the next call.
    if (e.results.size() > 1) e.results.pop_front();
    if (e.action) e.action(e);
    return result;
}

void ChainProbe::Release(void* arg) {
    auto& e = *static_cast<Entry*>(arg);
    e.probe->releases.push_back(e.name);
}
