// The demo data: every file of the data archive, made by this project's own
// builders from synthetic content.
#pragma once

#include <vector>

#include "pack/ArcWriter.h"

std::vector<ArcSource> DemoDataFiles();
