#pragma once

// The processor time of this process and everything it started, all the way down, from the
// kernel's accounts in /proc: each process's own time and the time of the children it has
// waited for. In the file-side benchmarks that is the whole of a run: the program under test,
// the ssh master, sftp and ssh children, and the fixture's sshd with its sessions and the
// server programs they run. Read before and after a run, the difference is the processor
// time the run cost on the machine, whatever else ran meanwhile (in clock ticks, 10 ms each
// per process).
double treeCpuMs();
