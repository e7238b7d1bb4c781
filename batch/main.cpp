/*
 * Passes the process arguments to BatchMain and returns its result as the exit status.
 */
#include "batch/batch_main.h"

int main(int argc, char** argv) {
  return ern::batch::BatchMain(argc, argv);
}
