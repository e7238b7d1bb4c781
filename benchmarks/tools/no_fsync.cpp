// Loaded with LD_PRELOAD into a measured run, it turns fsync, fdatasync and syncfs into calls that
// do nothing, so that the difference to a normal run is the cost of making the output durable.
// For measurements only: a run under it is not crash safe.
extern "C" int fsync(int) {
  return 0;
}

extern "C" int fdatasync(int) {
  return 0;
}

extern "C" int syncfs(int) {
  return 0;
}
