// How a run ends. Every way out through exit() (main returning, exit(), a
// stop on an error, a second Ctrl+C) goes through one sequence, in order:
//
// 1. the writers still open finish their files, each whole (a recording
//    gets its last frame, the port trace its name);
// 2. the check of what the program left behind (the machine's audit), unless
//    the machine stopped the program in the middle, when its state says
//    nothing of the program's care;
// 3. the status: a status of 0 becomes lost_output_status when a writer
//    lost output, else the check's status when it found something. A
//    failure status of the program's own is kept.
//
// Its state is never destroyed: exit handlers and static destructors run
// interleaved, in the reverse order of their registration, and a writer may
// be finished after any static has gone.
#pragma once
#include <string_view>

namespace pc {

// A writer lost output (a full disk, a file that could not be made): the run
// must not end with status 0.
inline constexpr int lost_output_status = 4;

// A file being written that must be finished whole when the run ends.
class OpenWriter {
  public:
    // Finishes the file. It must not end the process (it runs inside exit);
    // a failure is told by report_lost_output.
    virtual void finish_at_exit() = 0;

  protected:
    ~OpenWriter() = default;
};

// Finished at exit unless forgotten first (a writer forgets itself when it
// closes its file).
void track_writer(OpenWriter& writer);
void forget_writer(OpenWriter& writer);

// The check after the writers: it prints its own lines and returns the
// status that 0 becomes, or 0 when all is well. One at most (the machine's
// audit).
void set_exit_check(int (*check)());

// A writer lost output: the run's status 0 becomes lost_output_status.
void note_lost_output();
// The same, with "korvel: <line>" on stderr.
void report_lost_output(std::string_view line);
bool output_was_lost();

// The run is ending in the middle of the program (a stop on an error): the
// check is not made.
void skip_exit_check();

// The sequence as a fresh process has it: no writer open, no output lost,
// the check not skipped, the sequence not run. For the tests, which run one
// after another in one process; a program never calls it.
void reset_exit_sequence();

// Runs the sequence now, once, for an end that cannot go through exit()
// (the display connection gone, whose library's own exit handlers would
// wait on it for ever): returns the status to _exit with.
int end_run_now(int status);

} // namespace pc
