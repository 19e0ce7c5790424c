// trelk --check: the run's plan of the board (every DOS path a run would
// use, each looked up once, its case ambiguities noted) and, one line each,
// the problems it holds: the paths that do not resolve, those that match
// several host entries differing only in case, and drive letters without a
// mapping. Touches nothing and writes nothing on the board.
#pragma once

#include <string>
#include <vector>

#include "fsys/disk.h"
#include "run/run.h"

namespace trelk {

// The problems found, one line each; empty when all is well.
std::vector<std::string> CheckBoard(const RunOptions& options, Disk& disk);

}  // namespace trelk
