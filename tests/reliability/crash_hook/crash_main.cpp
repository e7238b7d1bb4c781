// ern-batch-crashtest: ern-batch itself, with the crash hook (crash_hook.cpp) in front of the
// platform.
#include "batch/batch_main.h"

int main(int argc, char** argv) {
  return ern::batch::BatchMain(argc, argv);
}
