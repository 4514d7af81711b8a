#include "game/ecl/enemyops.h"

namespace ecl::enemy {

void RegisterSpawnOps() {}

}  // namespace ecl::enemy
