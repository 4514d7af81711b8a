#include "game/ecl/enemyops.h"

namespace ecl::enemy {

void RegisterMotionOps() {}

}  // namespace ecl::enemy
