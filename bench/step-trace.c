/* Runs a program with standard input from a file, standard output to
 * /dev/null and the environment passed on, single-stepping it, and prints
 * (in hex, one a line) the address of every instruction it executes, in
 * order, on the processor it runs on (no emulator's view of it).
 *   step-trace INPUT PROGRAM [ARG...] >ADDRESSES */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: step-trace INPUT PROGRAM [ARG...]\n");
        return 2;
    }
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 1;
    }
    if (pid == 0) {
        int in = open(argv[1], O_RDONLY), out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
        ptrace(PTRACE_TRACEME, 0, 0, 0);
        execve(argv[2], argv + 2, environ);
        _exit(127);
    }
    int status;
    /* Stopped at the exec, before the program's first instruction. */
    if (waitpid(pid, &status, 0) < 0 || !WIFSTOPPED(status)) {
        fprintf(stderr, "step-trace: %s did not start\n", argv[2]);
        return 1;
    }
    unsigned long steps = 0;
    for (;;) {
        struct user_regs_struct regs;
        if (ptrace(PTRACE_GETREGS, pid, 0, &regs) == 0) printf("%llx\n", regs.rip);
        if (ptrace(PTRACE_SINGLESTEP, pid, 0, 0) != 0) break;
        if (waitpid(pid, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
        ++steps;
    }
    fprintf(stderr, "step-trace: %lu instructions\n", steps);
    return 0;
}
