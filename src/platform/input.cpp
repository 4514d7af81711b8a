/*
 * Marks the keys held at a chosen moment and reports each as up until a later keyboard read finds
 * it released.
 */
#include "platform/input.h"

#include <cstddef>

namespace plat {

void Input::ReadKeyboard(KeyState& keys) {
    ReadRawKeyboard(keys);
    for (std::size_t vk = 0; vk < keys.size(); ++vk) {
        if (!forgotten_[vk]) continue;
        // A forgotten key counts again from its next press.
        if (keys[vk] & kKeyDown) {
            keys[vk] = 0;
        } else {
            forgotten_[vk] = false;
        }
    }
}

void Input::ForgetHeldKeys() {
    KeyState keys{};
    ReadRawKeyboard(keys);
    for (std::size_t vk = 0; vk < keys.size(); ++vk) {
        // Marks still pending from an earlier call stay set.
        if (keys[vk] & kKeyDown) forgotten_[vk] = true;
    }
}

}  // namespace plat
