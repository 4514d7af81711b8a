#include "game/mother.h"

// Each module the scene switch handles adds its entry here once it exists.
SceneModules ProgramSceneModules() {
    return {};
}
