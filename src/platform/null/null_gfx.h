// A graphics device for tests: it keeps counts of what it is asked.
#pragma once

#include "platform/gfx.h"

namespace plat {

class NullDevice : public GfxDevice {
  public:
    explicit NullDevice(const PresentParams& params) : params_(params) {}

    DeviceState TestCooperativeLevel() override { return state; }
    bool Reset(const PresentParams& params) override;
    const PresentParams& Params() const override { return params_; }
    void BeginScene() override {
        ++beginScenes;
        inScene = true;
    }
    void EndScene() override {
        ++endScenes;
        inScene = false;
    }
    void Clear(uint32_t argb) override {
        ++clears;
        lastClear = argb;
    }
    bool Present() override;
    bool InVerticalBlank() override { return true; }

    DeviceState state = DeviceState::Ok;
    bool failNextPresent = false;
    bool failResets = false;
    bool inScene = false;
    int beginScenes = 0;
    int endScenes = 0;
    int clears = 0;
    uint32_t lastClear = 0;
    int presents = 0;
    int resets = 0;

  private:
    PresentParams params_;
};

}  // namespace plat
