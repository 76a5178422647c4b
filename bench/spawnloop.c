/* Runs two programs alternately, each with standard input from a file and
 * output to /dev/null, and prints the mean wall time of each in
 * microseconds and their ratio. Alternating the two keeps a machine's
 * drifting load out of the comparison, and no shell stands between the
 * timer and the program (hyperfine needs one to redirect standard input).
 *   spawnloop RUNS INPUT PROGRAM_A PROGRAM_B     (the environment is passed on) */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

extern char **environ;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: spawnloop RUNS INPUT PROGRAM_A PROGRAM_B\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    double total[2] = {0, 0};
    for (int i = 0; i < runs; ++i) {
        for (int p = 0; p < 2; ++p) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 0, argv[2], O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            char *args[] = {argv[3 + p], NULL};
            pid_t pid;
            double start = now();
            if (posix_spawn(&pid, argv[3 + p], &actions, NULL, args, environ) != 0) {
                perror(argv[3 + p]);
                return 1;
            }
            int status;
            waitpid(pid, &status, 0);
            total[p] += now() - start;
            posix_spawn_file_actions_destroy(&actions);
        }
    }
    printf("%.1f %.1f %.2f\n", total[0] / runs * 1e6, total[1] / runs * 1e6, total[0] / total[1]);
    return 0;
}
