/*
 * Plays scripted events in place of a real window and writes what happens into the factory's
 * records. Each window works through its own copy of the script, and the factory must outlive it,
 * because even the destructor counts into the factory.
 */
#include "platform/null/null_dialog.h"

namespace plat {

namespace {

class NullDialogWindow : public DialogWindow {
  public:
    NullDialogWindow(NullDialogFactory& factory, std::deque<DialogEvent> script)
        : factory_(factory), script_(std::move(script)) {}
    ~NullDialogWindow() override { ++factory_.closed; }

    void Show(const DialogModel& model) override { factory_.shown.push_back(model); }

    bool PollEvent(DialogEvent& out) override {
        ++factory_.polls;
        if (script_.empty()) {
            out = DialogEvent{factory_.whenScriptEnds};
        } else {
            out = script_.front();
            script_.pop_front();
        }
        // A None entry uses up its turn in the script yet answers false.
        return out.type != DialogEventType::None;
    }

  private:
    NullDialogFactory& factory_;
    std::deque<DialogEvent> script_;
};

}  // namespace

std::unique_ptr<DialogWindow> NullDialogFactory::Open(const DialogModel& model) {
    if (failOpen) return nullptr;
    ++opened;
    auto window = std::make_unique<NullDialogWindow>(*this, script);
    window->Show(model);
    return window;
}

NullDialogFactory& DefaultNullDialogFactory() {
    static NullDialogFactory factory;
    return factory;
}

}  // namespace plat
