// ern-batch: one start and one report run of a working folder, without the window, for scheduled
// runs. It does what the window does from its opening to the end of one run: the exchange
// discovery, the two report folders, then the run in the chosen sort mode. The run log goes to
// standard output; an error that the window would show in its error box goes to standard error.
#pragma once

namespace ern::batch {

// The whole program, from its arguments to its exit status: 0 the run completed, 1 an error
// ended the discovery or the run, 2 wrong arguments or a folder that cannot be entered.
int BatchMain(int argc, char** argv);

}  // namespace ern::batch
