/* Runs one program with standard input from a file and standard output to
 * /dev/null (the environment is passed on), and prints its peak resident
 * set in KiB, its wall time in milliseconds and its exit status.
 *   peakrss INPUT PROGRAM */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: peakrss INPUT PROGRAM\n");
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, argv[1], O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char *args[] = {argv[2], NULL};
    pid_t pid;
    double start = now();
    if (posix_spawn(&pid, argv[2], &actions, NULL, args, environ) != 0) {
        perror(argv[2]);
        return 1;
    }
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0) {
        perror("wait4");
        return 1;
    }
    double elapsed = now() - start;
    printf("%ld %.1f %d\n", usage.ru_maxrss, elapsed * 1000, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
